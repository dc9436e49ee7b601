// Where the records carry their secrets: each PIN and password a record is built with lies in a secret field
// of its key, exactly at its place and width, and keys without a secret name no field.
#include <gtest/gtest.h>

#include "regdata/RecordSecrets.h"
#include "tests/support/TerminalImage.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(RecordSecrets, EverySecretABuilderWritesLiesInAFieldOfItsKey) {
    const std::vector<std::string> records = SecretRecords();
    for (const RecordSecret& s : RecordSecrets()) {
        const auto record = std::find_if(records.begin(), records.end(),
                                         [&](const std::string& r) { return r.compare(0, 4, s.key) == 0; });
        ASSERT_NE(record, records.end()) << s.key;
        EXPECT_EQ(record->substr(s.at, s.value.size()), s.value) << s.what << " where its layout puts it";
        const auto fields = regrec::SecretFields(s.key);
        const bool named = std::any_of(fields.begin(), fields.end(), [&](const regrec::SecretField& f) {
            return f.at == s.at && f.width == s.value.size();
        });
        EXPECT_TRUE(named) << s.what << " is not a secret field of " << s.key;
        const auto secretsOfKey = std::count_if(RecordSecrets().begin(), RecordSecrets().end(),
                                                [&](const RecordSecret& o) { return o.key == s.key; });
        EXPECT_EQ(static_cast<long>(fields.size()), secretsOfKey)
            << s.key << " names a field without a secret";
    }
}

// A family of keys shares its fields: every customer-card letter, any number.
TEST(RecordSecrets, KeyFamiliesAndKeysWithoutSecrets) {
    const auto customer = regrec::SecretFields("q000");
    ASSERT_EQ(customer.size(), 1u);
    for (const char* key : {"q255", "r017", "s200", "t231"}) {
        const auto fields = regrec::SecretFields(key);
        ASSERT_EQ(fields.size(), 1u) << key;
        EXPECT_EQ(fields[0].at, customer[0].at) << key;
        EXPECT_EQ(fields[0].width, customer[0].width) << key;
    }
    EXPECT_EQ(regrec::SecretFields("u049").size(), 2u);
    EXPECT_EQ(regrec::SecretFields("w099").size(), 1u);
    // Every access controller's second record carries its hold-up number.
    const auto holdUp = regrec::SecretFields("l063");
    ASSERT_EQ(holdUp.size(), 1u);
    EXPECT_EQ(holdUp[0].at, 88u);
    EXPECT_EQ(holdUp[0].width, 8u);
    // The mail pieces besides the two passwords, and records that carry names, numbers and accounts only (the
    // access controller's first and third records among them).
    for (const char* key : {"1000", "7010", "7017", "7018", "7021", "7024", "h000", "h006", "h008", "k000",
                            "m000", "p000", "zz99", ""}) {
        EXPECT_TRUE(regrec::SecretFields(key).empty()) << key;
    }
}

}  // namespace
