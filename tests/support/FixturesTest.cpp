// The stored-fixture comparison: a fixture that differs or is missing fails and stays as it was; an update
// run writes every fixture from the present output and fails for each one, so that it can never pass.
#include "Fixtures.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "TempDir.h"

namespace {

// Sets an environment variable for one test and puts the old value back afterwards.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        Set(value);
    }
    ~ScopedEnv() { Set(old_ ? old_->c_str() : nullptr); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    void Set(const char* value) const {
        if (value != nullptr)
            ::setenv(name_, value, 1);
        else
            ::unsetenv(name_);
    }
    const char* name_;
    std::optional<std::string> old_;
};

constexpr const char* kFixture = "fx/rows.txt";
constexpr const char* kStored = "[M_KIHON]\nTERM_ID|LINE_KIND\nT1|3\n";
constexpr const char* kChanged = "[M_KIHON]\nTERM_ID|LINE_KIND\nT1|4\n";

class FixturesTest : public testing::Test {
  protected:
    std::optional<std::string> Stored() const {
        std::string bytes;
        if (!fixtures::ReadFixture(fixtures::PathOf(kFixture), bytes))
            return std::nullopt;
        return bytes;
    }
    void Store(const std::string& bytes) const {
        std::filesystem::create_directories(fixtures::PathOf(kFixture).parent_path());
        std::ofstream(fixtures::PathOf(kFixture), std::ios::binary) << bytes;
    }

    TempDir dir_;
    // The fixtures of this test live in its own folder; a variable exported by the caller is not ours.
    ScopedEnv source_{"QUILMAR_SOURCE_DIR", dir_.Path().c_str()};
    ScopedEnv update_{"QUILMAR_UPDATE_FIXTURES", nullptr};
};

TEST_F(FixturesTest, ComparisonPassesOnlyOnTheSameBytesAndWritesNothing) {
    Store(kStored);
    EXPECT_TRUE(fixtures::Matches(kFixture, kStored));

    const testing::AssertionResult differs = fixtures::Matches(kFixture, kChanged, fixtures::ExplainRow);
    ASSERT_FALSE(differs);
    EXPECT_STREQ(
        differs.message(),
        "fx/rows.txt differs at byte 31: [M_KIHON] row T1|3..., column LINE_KIND: got \"4\" want \"3\"");
    const testing::AssertionResult longer = fixtures::Matches(kFixture, std::string(kStored) + "T2|1\n");
    ASSERT_FALSE(longer);
    EXPECT_NE(std::string(longer.message()).find("(38 bytes, the fixture 33)"), std::string::npos)
        << longer.message();
    EXPECT_EQ(Stored(), kStored);

    std::filesystem::remove(fixtures::PathOf(kFixture));
    const testing::AssertionResult missing = fixtures::Matches(kFixture, kStored);
    ASSERT_FALSE(missing);
    EXPECT_NE(std::string(missing.message()).find("is missing"), std::string::npos) << missing.message();
    EXPECT_EQ(Stored(), std::nullopt);
}

// Whatever the fixture held, an update run writes it and reports a failure that says what happened.
TEST_F(FixturesTest, UpdateRunWritesEveryFixtureAndNeverPasses) {
    const ScopedEnv updating("QUILMAR_UPDATE_FIXTURES", "1");
    struct Case {
        std::optional<std::string> before;
        const char* says;
    };
    const Case cases[] = {
        {kStored, "rewritten; it was: fx/rows.txt differs at byte 31: line 3, byte 4 of the line"},
        {std::nullopt, "written anew"},
        {kChanged, "rewritten, unchanged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        std::filesystem::remove(fixtures::PathOf(kFixture));
        if (c.before)
            Store(*c.before);
        const testing::AssertionResult result = fixtures::Matches(kFixture, kChanged);
        EXPECT_FALSE(result);
        EXPECT_NE(std::string(result.message()).find(c.says), std::string::npos) << result.message();
        EXPECT_NE(std::string(result.message()).find("an update run always fails"), std::string::npos);
        EXPECT_EQ(Stored(), kChanged);
    }
}

// Only the value 1 updates: any other value compares as usual.
TEST_F(FixturesTest, OtherValuesOfTheVariableCompare) {
    Store(kStored);
    for (const char* value : {"0", "", "yes"}) {
        const ScopedEnv set("QUILMAR_UPDATE_FIXTURES", value);
        EXPECT_FALSE(fixtures::Matches(kFixture, kChanged)) << value;
        EXPECT_EQ(Stored(), kStored) << value;
    }
}

}  // namespace
