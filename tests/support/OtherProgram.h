// Another program on the same program folder, for the tests of what one program's change of a terminal's list
// row leaves of another's: a connection of its own on the management database, through which it loads the
// row as it stands and stores it changed, as its screens would, whatever this program holds in memory.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/CTermInfoTable.h"
#include "db/DbConnection.h"
#include "db/DbPaths.h"
#include "db/TermInfoRec.h"
#include "platform/sql/Sql.h"
#include "platform/text/Text.h"

class OtherProgram {
  public:
    OtherProgram() {
        auto conn = std::make_shared<sql::Connection>();
        conn->Open(DbPaths::SystemDbPath());
        slot_.Reset(std::move(conn));
    }

    // The row of `id` as this program finds it now.
    TERMINFO_REC Load(const std::string& id) {
        TERMINFO_REC rec;
        rec.TERM_ID = id;
        EXPECT_EQ(CTermInfoTable(slot_).ReadRecord(rec), 1) << id;
        return rec;
    }

    // A new terminal's row, stored as that program's registration stores it.
    void Register(const TERMINFO_REC& rec) {
        EXPECT_EQ(CTermInfoTable(slot_).WriteRecord(rec), 1) << rec.TERM_ID;
    }

    // The row loaded, changed and stored; the row as stored.
    TERMINFO_REC Change(const std::string& id, const std::function<void(TERMINFO_REC&)>& change) {
        TERMINFO_REC rec = Load(id);
        change(rec);
        EXPECT_EQ(CTermInfoTable(slot_).WriteRecord(rec), 1) << id;
        return Load(id);
    }

    // A rename, a new tenant and every stamp anew, each column its own value, none of them a date this
    // program's clock gives: what that program's screens would have stored over some days.
    TERMINFO_REC RenameAndStampAll(const std::string& id) {
        return Change(id, [](TERMINFO_REC& rec) {
            rec.TENANTO_ID = "0468";
            rec.TERM_NAME = "別のプログラムで改称";
            for (std::size_t n = 0; n < TERMINFO_REC::kItemCount; ++n) {
                rec.LAST_UPDATE[n] =
                    text::StrPrintf("202903%02d1122%02d", static_cast<int>(n + 1), static_cast<int>(n + 20));
            }
            rec.LAST_READDATE = "20290401080910";
            rec.LAST_WRITEDATE = "20290402091011";
        });
    }

  private:
    DbConnection slot_;
};

namespace other_program {

// One column of a terminal's list row other than TERM_ID: its name, its member of TermInfoColumns and its
// value.
struct Column {
    std::string name;
    TermInfoColumns member;
    std::function<std::string(const TERMINFO_REC&)> value;
};

inline std::vector<Column> Columns() {
    std::vector<Column> columns{
        {"TENANTO_ID", TermInfoColumns::TenantId(), [](const TERMINFO_REC& r) { return r.TENANTO_ID; }},
        {"TERM_NAME", TermInfoColumns::Name(), [](const TERMINFO_REC& r) { return r.TERM_NAME; }},
        {"TUHO_MODE", TermInfoColumns::Mode(),
         [](const TERMINFO_REC& r) { return std::to_string(r.TUHO_MODE); }},
        {"LAST_READDATE", TermInfoColumns::ReadDate(), [](const TERMINFO_REC& r) { return r.LAST_READDATE; }},
        {"LAST_WRITEDATE", TermInfoColumns::WriteDate(),
         [](const TERMINFO_REC& r) { return r.LAST_WRITEDATE; }},
    };
    for (std::size_t n = 0; n < TERMINFO_REC::kItemCount; ++n) {
        columns.push_back({"LAST_UPDATE" + std::to_string(n + 1), TermInfoColumns::ItemStamp(n),
                           [n](const TERMINFO_REC& r) { return r.LAST_UPDATE[n]; }});
    }
    return columns;
}

inline bool IsStamp(const Column& c) {
    return (TermInfoColumns::ItemStamps() | TermInfoColumns::ReadDate() | TermInfoColumns::WriteDate())
        .Has(c.member);
}

// The row `stored` after this program's change: each column `written` holds this program's value (`ours`),
// each stamp among them `stamp`; every other column holds what the other program stored (`others`).
inline void ExpectStored(const TERMINFO_REC& stored, const TERMINFO_REC& others, const TERMINFO_REC& ours,
                         TermInfoColumns written, const std::string& stamp) {
    for (const Column& c : Columns()) {
        if (!written.Has(c.member)) {
            EXPECT_EQ(c.value(stored), c.value(others)) << c.name << ": the other program's value is kept";
            continue;
        }
        EXPECT_EQ(c.value(stored), c.value(ours)) << c.name << ": this program's value is written";
        if (IsStamp(c)) {
            EXPECT_EQ(c.value(stored), stamp) << c.name << ": the stamp is written";
        }
    }
}

// `columns` of a copy in memory (`what`: CurrentTerminal, the TermList entry) are those of the stored row.
inline void ExpectCarried(const char* what, const TERMINFO_REC* memory, const TERMINFO_REC& stored,
                          TermInfoColumns columns) {
    ASSERT_NE(memory, nullptr) << what;
    for (const Column& c : Columns()) {
        if (columns.Has(c.member)) {
            EXPECT_EQ(c.value(*memory), c.value(stored)) << what << " " << c.name;
        }
    }
}

}  // namespace other_program
