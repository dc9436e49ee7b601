#include "db/SystemDbSchema.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace install {

namespace {

constexpr const char* kStamp = "TEXT(14)";  // FormatNowCompact: 14 digits, year to second

sql::TableDef MakeTermInfo() {
    sql::TableDef t{"M_TERMINFO",
                    {{"TERM_ID", "TEXT(8)", true},
                     {"TENANTO_ID", "TEXT(4)"},
                     {"TERM_NAME", "TEXT(40)"},
                     {"TUHO_MODE", "INT"}},
                    {"TERM_ID"}};
    for (int n = 1; n <= 19; ++n) {
        t.columns.push_back({"LAST_UPDATE" + std::to_string(n), kStamp});
    }
    t.columns.push_back({"LAST_READDATE", kStamp});
    t.columns.push_back({"LAST_WRITEDATE", kStamp});
    return t;
}

}  // namespace

const sql::TableDef& TermInfoTableDef() {
    static const sql::TableDef def = MakeTermInfo();
    return def;
}

const sql::TableDef& UserTableDef() {
    // Names up to 32 CP932 bytes; the two numbers are 16-bit in the record. A password is kept as its salted
    // hash in libsodium's string form (up to 127 characters), never in the clear, so its column is that wide.
    static const sql::TableDef def{"M_USER",
                                   {{"USER_NAME", "TEXT(32)", true},
                                    {"USER_PASS", "TEXT(128)"},
                                    {"USER_KENGEN", "INT"},
                                    {"USER_DSPFLG", "INT"}},
                                   {"USER_NAME"}};
    return def;
}

const sql::OwnSchemaRef& SystemDbOwnSchema() {
    static const sql::OwnSchemaRef schema = [] {
        sql::TableDef shortPasswords = UserTableDef();
        shortPasswords.columns.at(1).type = "TEXT(16)";
        auto own =
            std::make_shared<sql::OwnSchema>(std::vector<sql::TableDef>{TermInfoTableDef(), UserTableDef()});
        own->AcceptEarlierForm(shortPasswords);
        return sql::OwnSchemaRef(std::move(own));
    }();
    return schema;
}

}  // namespace install
