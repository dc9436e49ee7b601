// The work-table rows every report kind of one terminal leaves in the print work database, compared with
// stored rows, for the fixture terminal of mode 1 and of mode 3; and the order in which the batch runs the
// reports of such a terminal. The report application is a stand-in that only notes the macro it was given.
#include <string>
#include <vector>

#include "PrintFixture.h"
#include "db/CTermInfoTable.h"
#include "db/TermList.h"
#include "print/BatchPrint.h"
#include "print/PrintByKind.h"
#include "support/FixtureTerminal.h"
#include "support/Fixtures.h"

namespace {

class PrintRowsFixtureTest : public PrintFixture, public ::testing::WithParamInterface<int> {
  protected:
    void SetUp() override {
        PrintFixture::SetUp();
        AllocateTermLists();
        MakeTermDb(fixture_terminal::IdOf(Mode()));
        fixture_terminal::Fill(Mode());
        entry_ = fixture_terminal::Info(Mode());
        ASSERT_EQ(CTermInfoTable().WriteRecord(entry_), 1);
        TermCount = CTermInfoTable().ReadAllRecords(TermListEntries());
        ReplaceReportApp("echo \"$4\" >> '" + folder_.Path("macros.txt") + "'");
    }
    void TearDown() override {
        FreeTermLists();
        PrintFixture::TearDown();
    }

    int Mode() const { return GetParam(); }

    // The macros run since the last call.
    std::string TakeMacros() {
        std::string macros = folder_.Read("macros.txt");
        folder_.Write("macros.txt", "");
        return macros;
    }

    // Every work table that holds rows.
    std::string WorkTables(bool clear) const {
        sql::Connection db;
        db.Open(PrtPath());
        const sql::Recordset tables(db,
                                    "SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE "
                                    "'T\\_%' ESCAPE '\\' ORDER BY name");
        std::string out;
        for (sql::Recordset t = tables; !t.IsEOF(); t.MoveNext()) {
            const std::string name = *t.Field(0);
            if (clear) {
                db.Execute("DELETE FROM " + sql::QuoteIdent(name));
            } else if (sql::Recordset(db, "SELECT 1 FROM " + sql::QuoteIdent(name)).RecordCount() > 0) {
                out += fixtures::TableRows(db, name, "rowid");
            }
        }
        return out;
    }

    PrintRequest Request(int kind) const {
        PrintRequest r;
        r.PRINT_KIND = kind;
        r.TERM_ID = entry_.TERM_ID;
        r.TERM_NAME = entry_.TERM_NAME;
        r.TENANTO_ID = entry_.TENANTO_ID;
        r.TUHO_MODE = entry_.TUHO_MODE;
        r.KEIBISAKI_NO = "02";
        r.SOUCHI_ID = "I03";
        r.DEVICE_CODE = kind == PrintKind::OutputDevice ? "O02" : "I03";
        r.DEVICE_NO = 1;
        r.FROM_TERM_ID = r.TO_TERM_ID = entry_.TERM_ID;
        return r;
    }

    TERMINFO_REC entry_;
};

TEST_P(PrintRowsFixtureTest, EveryKindLeavesTheStoredWorkRows) {
    std::vector<int> kinds;
    for (int k = 0; k <= 19; ++k) {
        kinds.push_back(k);
    }
    for (int k = 30; k <= 33; ++k) {
        kinds.push_back(k);
    }
    std::string all;
    for (const int kind : kinds) {
        WorkTables(true);
        TakeMacros();
        const int result = PrintByKind(nullptr, Request(kind));
        all += text::StrPrintf("== kind %d: result %d, macros ", kind, result) + TakeMacros();
        all += WorkTables(false);
    }
    EXPECT_TRUE(fixtures::Matches(text::StrPrintf("print/fixtures/rows-mode%d.txt", Mode()), all,
                                  fixtures::ExplainRow));
    EXPECT_TRUE(boxes_.Calls().empty());
}

// The batch: every report of the terminal in its fixed order, the schedule and network reports last in
// modes 2 and 3 only.
TEST_P(PrintRowsFixtureTest, TheBatchRunsTheReportsInTheStoredOrder) {
    TakeMacros();
    PrintRequest range;
    range.PRINT_KIND = PrintKind::AllTerminals;
    range.FROM_TERM_ID = range.TO_TERM_ID = entry_.TERM_ID;
    EXPECT_EQ(PrintByKind(nullptr, range), 1);
    EXPECT_TRUE(fixtures::Matches(text::StrPrintf("print/fixtures/batch-mode%d.txt", Mode()), TakeMacros()));
}

INSTANTIATE_TEST_SUITE_P(ModeGroups, PrintRowsFixtureTest, ::testing::Values(1, 3));

}  // namespace
