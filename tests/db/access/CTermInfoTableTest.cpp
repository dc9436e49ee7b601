/*
 * Tests CTermInfoTable, which reads and writes the M_TERMINFO rows of the management database,
 * together with the global terminal list (TermList, TermCount, CurrentTerminal) and
 * SetItemUpdateDate, which stamps one item's update time into the row, the list entry and the
 * memory copy. Rows come back in TERM_ID order, filtered literally by ID prefix, number and name
 * part, and readers stop at the caller's array size. Writes replace every column, deletes also
 * remove the terminal's database file, and database faults give -1 from readers and 0 from the
 * other calls. Parameterised suites run each listing filter, and each step that could disturb a
 * read-only terminal database and its journal.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "db/CTermInfoTable.h"
#include "db/DbPaths.h"
#include "db/TermDbCreator.h"
#include "db/TermList.h"
#include "db/UnfinishedRegistration.h"
#include "tests/db/access/SystemDbFixture.h"
#include "tests/support/FixedClock.h"
#include "tests/support/OtherProgram.h"
#include "tests/support/ReadOnlyFile.h"

namespace {

class CTermInfoTableTest : public SystemDbFixture {
  protected:
    void SetUp() override {
        SystemDbFixture::SetUp();
        // DbSchemaState is global; each case starts with it set to kSchemaComplete before any
        // table call.
        DbSchemaState = kSchemaComplete;
    }
    void TearDown() override {
        // The list buffers and CurrentTerminal are globals, so they are cleared before the fixture
        // drops the connections; otherwise one case's list would reach the next.
        FreeTermLists();
        CurrentTerminal = TERMINFO_REC{};
        SystemDbFixture::TearDown();
    }
    // Only four columns are set and the others stay NULL; TENANTO_ID is T plus the first three ID
    // characters, so 00000001 gives T000.
    static void Insert(const std::string& id, const std::string& name,
                       const sql::Value& mode = sql::Value("1")) {
        SystemConn->Execute(
            "INSERT INTO M_TERMINFO (TERM_ID, TENANTO_ID, TERM_NAME, TUHO_MODE) VALUES (?, ?, ?, ?)",
            {id, "T" + id.substr(0, 3), name, mode});
    }
    // n is the count a reader returned, so entries past it are never compared.
    static std::vector<std::string> Ids(const std::vector<TERMINFO_REC>& recs, int n) {
        std::vector<std::string> ids;
        for (int i = 0; i < n; ++i) {
            ids.push_back(recs[static_cast<std::size_t>(i)].TERM_ID);
        }
        return ids;
    }

    CTermInfoTable table_;
};

TEST_F(CTermInfoTableTest, EmptyTableReadsNothingAndLeavesTheArray) {
    // Three prefilled entries show that a read of no rows writes none of them.
    std::vector<TERMINFO_REC> out(3);
    out[0].TERM_NAME = "untouched";
    EXPECT_EQ(table_.ReadAllRecords(out), 0);
    EXPECT_EQ(table_.ListTerminals(out, "", "", ""), 0);
    EXPECT_EQ(out[0].TERM_NAME, "untouched");
    // GetColumnCount gives 25 for the installed M_TERMINFO; a table of another shape gives 0, as a
    // later case shows.
    EXPECT_EQ(table_.GetColumnCount(), 25);
}

// One listing case: prefix, number and namePart go to ListTerminals as given, and ids is the
// expected result in order.
struct FilterCase {
    const char* name;
    const char* prefix;
    const char* number;
    const char* namePart;
    std::vector<std::string> ids;
};

class TermListFilterTest : public CTermInfoTableTest, public ::testing::WithParamInterface<FilterCase> {
  protected:
    void SetUp() override {
        CTermInfoTableTest::SetUp();
        // The rows carry %, _ and a quote, with decoys such as 1%000001 and OXHaraAHouse that a
        // wildcard pattern would also match, so each case shows the filters match these characters
        // literally.
        Insert("12000002", "東京ビル");
        Insert("12000001", "大阪100%ビル");
        Insert("13000001", "O'Hara_House");
        Insert("1%000001", "OXHaraAHouse");
        Insert("34120000", "東京タワー");
    }
};

TEST_P(TermListFilterTest, MatchesLiterallyInIdOrder) {
    const FilterCase& c = GetParam();
    std::vector<TERMINFO_REC> out(10);
    // out holds ten entries, more than the five rows, so the count is limited only by the filter.
    const int n = table_.ListTerminals(out, c.prefix, c.number, c.namePart);
    EXPECT_EQ(Ids(out, n), c.ids);
}

// NoFilter shows the order: 1%000001 sorts first because % comes before 2. NumberOnly returns
// exactly the three IDs ending in 000001, and a_H returns only O'Hara_House, since the underscore
// must match itself and not the A in OXHaraAHouse.
INSTANTIATE_TEST_SUITE_P(
    Cases, TermListFilterTest,
    ::testing::Values(
        FilterCase{"NoFilter", "", "", "", {"1%000001", "12000001", "12000002", "13000001", "34120000"}},
        FilterCase{"PrefixAndNumber", "12", "000002", "", {"12000002"}},
        FilterCase{"PrefixOnly", "12", "", "", {"12000001", "12000002"}},
        FilterCase{"NumberOnly", "", "000001", "", {"1%000001", "12000001", "13000001"}},
        FilterCase{"NamePartAnywhere", "", "", "京", {"12000002", "34120000"}},
        FilterCase{"PercentIsACharacter", "1%", "", "", {"1%000001"}},
        FilterCase{"PercentInName", "", "", "0%", {"12000001"}},
        FilterCase{"UnderscoreIsACharacter", "", "", "a_H", {"13000001"}},
        FilterCase{"QuoteIsACharacter", "", "", "O'H", {"13000001"}},
        FilterCase{"IdAndNameTogether", "12", "", "東京", {"12000002"}},
        FilterCase{"NothingMatches", "99", "", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CTermInfoTableTest, RowsCopyTrimmedCutAndNullsLeaveFields) {
    std::string longName;
    for (int i = 0; i < 25; ++i) {
        // 25 of these give 50 CP932 bytes, while the std::string holds them as three UTF-8 bytes
        // each.
        longName += "あ";  // 50 CP932 bytes
    }
    Insert("00000001", "  " + longName + "  ", sql::Value());  // a NULL mode leaves the field
    std::vector<TERMINFO_REC> out(2);
    out[0].LAST_READDATE = "";
    ASSERT_EQ(table_.ReadAllRecords(out), 1);
    // The two spaces on each side are trimmed, then 20 characters fit in 40 CP932 bytes, which is
    // 20 × 3 = 60 bytes of the UTF-8 string.
    EXPECT_EQ(out[0].TERM_NAME, longName.substr(0, 20 * 3)) << "cut at 40 CP932 bytes";
    // The NULL mode leaves TUHO_MODE at its default 0.
    EXPECT_EQ(out[0].TUHO_MODE, 0);
    EXPECT_EQ(out[0].TENANTO_ID, "T000");
    // A NULL item stamp leaves the entry empty; 18 is the highest item SetItemUpdateDate accepts.
    EXPECT_TRUE(out[0].LAST_UPDATE[18].empty());
    // There is one row, so the second entry is left as it was built.
    EXPECT_TRUE(out[1].TERM_ID.empty());
}

TEST_F(CTermInfoTableTest, ReadersNeverStorePastTheirArray) {
    for (int i = 0; i < 5; ++i) {
        Insert("0000000" + std::to_string(i), "n");
    }
    std::vector<TERMINFO_REC> out(3);
    // Five rows and three entries: both readers return 3 and stop, in ID order, so out[2] holds
    // the third ID, 00000002.
    EXPECT_EQ(table_.ReadAllRecords(out), 3);
    EXPECT_EQ(table_.ListTerminals(out, "", "", ""), 3);
    EXPECT_EQ(out[2].TERM_ID, "00000002");
}

TEST_F(CTermInfoTableTest, ReadRecordFindsOrLeavesTheRecord) {
    Insert("00000001", "あ");
    TERMINFO_REC rec;
    rec.TERM_ID = "00000009";
    rec.TERM_NAME = "keep";
    // An ID with no row returns 0 and leaves every field of rec as the caller set it.
    EXPECT_EQ(table_.ReadRecord(rec), 0);
    EXPECT_EQ(rec.TERM_NAME, "keep");
    rec.TERM_ID = "00000001";
    EXPECT_EQ(table_.ReadRecord(rec), 1);
    EXPECT_EQ(rec.TERM_NAME, "あ");
    EXPECT_EQ(rec.TUHO_MODE, 1);
}

TEST_F(CTermInfoTableTest, WriteInsertsThenOverwritesEveryColumn) {
    TERMINFO_REC rec;
    rec.TERM_ID = "00000001";
    rec.TENANTO_ID = "0001";
    // The quote checks that the name is read back intact.
    rec.TERM_NAME = "物件'名";
    rec.TUHO_MODE = 3;
    // Each item stamp gets its own value, from 10 + n at the end, so a column written to the wrong
    // place would show in the comparison.
    for (std::size_t n = 0; n < TERMINFO_REC::kItemCount; ++n) {
        rec.LAST_UPDATE[n] = "202601010000" + std::to_string(10 + n);
    }
    rec.LAST_READDATE = "20260102030405";
    rec.LAST_WRITEDATE = "20260102030406";
    ASSERT_EQ(table_.WriteRecord(rec), 1);
    TERMINFO_REC back;
    back.TERM_ID = rec.TERM_ID;
    ASSERT_EQ(table_.ReadRecord(back), 1);
    EXPECT_EQ(back.TERM_NAME, rec.TERM_NAME);
    EXPECT_EQ(back.LAST_UPDATE, rec.LAST_UPDATE);
    EXPECT_EQ(back.LAST_WRITEDATE, rec.LAST_WRITEDATE);

    TERMINFO_REC cleared;
    cleared.TERM_ID = rec.TERM_ID;
    cleared.TUHO_MODE = 1;
    // This record sets only the ID and the mode, yet it empties every other column of the row, so
    // WriteRecord writes all columns.
    ASSERT_EQ(table_.WriteRecord(cleared), 1);
    TERMINFO_REC again;
    again.TERM_ID = rec.TERM_ID;
    ASSERT_EQ(table_.ReadRecord(again), 1);
    EXPECT_TRUE(again.LAST_UPDATE[18].empty());
    EXPECT_TRUE(again.LAST_READDATE.empty());
    EXPECT_TRUE(again.TERM_NAME.empty());
    EXPECT_EQ(again.TUHO_MODE, 1);
    std::vector<TERMINFO_REC> all(3);
    // The second write changed the existing row instead of adding one.
    EXPECT_EQ(table_.ReadAllRecords(all), 1);
}

TEST_F(CTermInfoTableTest, DeleteRemovesRowAndDatabaseFile) {
    Insert("00000001", "a");
    sql::Connection db;
    db.Create(*DbPaths::TermDbPath("00000001"));
    db.Close();
    // DeleteRecord removes the row and the terminal's database file together.
    EXPECT_EQ(table_.DeleteRecord("00000001"), 1);
    EXPECT_FALSE(folder_.Exists("MDB/T00000001.mdb"));
    EXPECT_EQ(table_.DeleteRecord("00000001"), 1) << "no row and no file";
    folder_.Write("MDB/T..x.mdb", "keep");
    // The ID with dots still returns 1, but the file at its path is kept, so no file is deleted
    // for an ID that cannot name one.
    EXPECT_EQ(table_.DeleteRecord("..x"), 1);
    EXPECT_TRUE(folder_.Exists("MDB/T..x.mdb"));
}

// A terminal database an administrator made read-only, with its rollback journal: no step of a registration,
// a deletion or start-up's settling of an unfinished one deletes or replaces it, or takes its journal away.
struct ReadOnlyDatabaseCase {
    const char* name;
    bool listed;      // M_TERMINFO names the terminal
    int (*change)();  // the step, run on 00000007
    // What the step must return.
    int result;
};

class ReadOnlyDatabaseTest : public CTermInfoTableTest,
                             public ::testing::WithParamInterface<ReadOnlyDatabaseCase> {};

TEST_P(ReadOnlyDatabaseTest, StaysWithItsJournal) {
    const ReadOnlyDatabaseCase& c = GetParam();
    // Whether M_TERMINFO names 00000007 must be the same after the step as before, as the
    // ReadRecord at the end checks.
    if (c.listed) {
        Insert("00000007", "管理者の控え");
    }
    {
        sql::Connection db;
        db.Create(*DbPaths::TermDbPath("00000007"));
        // A table and a row make the file a real database, not an empty one.
        db.Execute("CREATE TABLE M_KIHON (TERM_ID TEXT, BUKKEN_NAME TEXT)");
        db.Execute("INSERT INTO M_KIHON VALUES ('00000007', '管理者の控え')");
    }
    folder_.Write("MDB/T00000007.mdb-journal", "a journal of the read-only file");
    const ReadOnlyFile kept(folder_.Path("MDB/T00000007.mdb"));
    testing::internal::CaptureStdout();
    EXPECT_EQ(c.change(), c.result);
    // Whatever the step prints is captured and thrown away.
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(kept.Unchanged());
    EXPECT_EQ(folder_.Read("MDB/T00000007.mdb-journal"), "a journal of the read-only file");
    // No file with the .pending suffix may be left beside it.
    EXPECT_FALSE(folder_.Exists("MDB/T00000007.mdb.pending"));
    TERMINFO_REC listed;
    listed.TERM_ID = "00000007";
    EXPECT_EQ(table_.ReadRecord(listed), c.listed ? 1 : 0);
    // No step may leave TermConn connected.
    EXPECT_TRUE(TermConn.IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ReadOnlyDatabaseTest,
    ::testing::Values(
        ReadOnlyDatabaseCase{"Delete", true, [] { return CTermInfoTable().DeleteRecord("00000007"); }, 0},
        ReadOnlyDatabaseCase{"Register", false,
                             [] {
                                 TERMINFO_REC rec;
                                 rec.TERM_ID = "00000007";
                                 rec.TERM_NAME = "新しい送信機";
                                 // Registration cannot make the file here, so it returns 0, and
                                 // the terminal stays unlisted.
                                 return CTermInfoTable().CreateTerminalDatabase(rec);
                             },
                             0},
        ReadOnlyDatabaseCase{"Create", false, [] { return TermDbCreator::CreateTermDb("00000007"); },
                             TermDbCreator::kFileFailed},
        ReadOnlyDatabaseCase{"SettleAtStartUp", false,
                             [] {
                                 // The mark of a registration a crash broke off.
                                 std::ofstream(UnfinishedRegistration::MarkPath("00000007")).put('\0');
                                 // SettleAll has no return value to check, so the case fixes the
                                 // result at 1 and judges only the files and the list.
                                 UnfinishedRegistration::SettleAll();
                                 return 1;
                             },
                             1}),
    [](const auto& info) { return std::string(info.param.name); });

// A terminal list of another shape is not the program's: the column count fails as a database error.
TEST_F(CTermInfoTableTest, ColumnCountOfAShortTableIsADatabaseError) {
    SystemConn->Execute("DROP TABLE M_TERMINFO");
    // The new table has 24 columns, one fewer than the 25 of the installed one.
    SystemConn->Execute(
        "CREATE TABLE M_TERMINFO (TERM_ID TEXT, A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, "
        "R, S, T, U, V, W)");
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(table_.GetColumnCount(), 0);
    // The printed error names the table.
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("table M_TERMINFO in "), std::string::npos);
}

TEST_F(CTermInfoTableTest, DatabaseErrorsGiveTheFailureValues) {
    // With the table gone every call fails: readers give -1, the other calls give 0, and an Error
    // # report is printed.
    SystemConn->Execute("DROP TABLE M_TERMINFO");
    std::vector<TERMINFO_REC> out(1);
    TERMINFO_REC rec;
    rec.TERM_ID = "00000001";
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(table_.ReadAllRecords(out), -1);
    EXPECT_EQ(table_.ListTerminals(out, "1", "", ""), -1);
    EXPECT_EQ(table_.ReadRecord(rec), -1);
    EXPECT_EQ(table_.WriteRecord(rec), 0);
    EXPECT_EQ(table_.DeleteRecord("00000001"), 0);
    EXPECT_EQ(table_.GetColumnCount(), 0);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("Error #"), std::string::npos);
}

TEST_F(CTermInfoTableTest, ItemStampGoesToTerminalTableAndList) {
    Insert("00000001", "a");
    Insert("00000002", "b");
    AllocateTermLists();
    // The reader fills the allocated list buffer, its count goes to TermCount, and entry 1 becomes
    // the selected terminal.
    TermCount = table_.ReadAllRecords(TermListEntries());
    ASSERT_EQ(TermCount, 2);
    CurrentTerminal = TermList[1];

    // Item 18 is stamped with a 14-character time, which goes to CurrentTerminal, to the list
    // entry for the ID and to the row.
    EXPECT_EQ(SetItemUpdateDate(18, "00000002"), 1);
    const std::string stamp = CurrentTerminal.LAST_UPDATE[18];
    EXPECT_EQ(stamp.size(), 14u);
    EXPECT_EQ(TermList[1].LAST_UPDATE[18], stamp);
    TERMINFO_REC back;
    back.TERM_ID = "00000002";
    ASSERT_EQ(table_.ReadRecord(back), 1);
    EXPECT_EQ(back.LAST_UPDATE[18], stamp);

    // Items 19 and -1 are out of range and return 0.
    EXPECT_EQ(SetItemUpdateDate(19, "00000002"), 0);
    EXPECT_EQ(SetItemUpdateDate(-1, "00000002"), 0);
    EXPECT_EQ(SetItemUpdateDate(0, "00000009"), 0) << "not in the list";
    EXPECT_FALSE(CurrentTerminal.LAST_UPDATE[0].empty()) << "the memory copy keeps the stamp";
}

// Two programs on one folder: this one loaded the list and selected 00000002, then the other renamed it and
// stamped every item, a read and a write. This one's stamp of an item writes that column alone, and its
// memory copy and list entry carry it.
class ItemStampBesideOtherProgram : public CTermInfoTableTest, public ::testing::WithParamInterface<int> {};

TEST_P(ItemStampBesideOtherProgram, WritesItsOwnColumnAlone) {
    // The stamped item comes from the instantiation below.
    const int item = GetParam();
    Insert("00000001", "a");
    Insert("00000002", "b");
    AllocateTermLists();
    TermCount = table_.ReadAllRecords(TermListEntries());
    CurrentTerminal = TermList[1];
    // The other program renames and stamps the stored row after this one loaded it, and returns
    // what it wrote, so the checks can tell its columns from this program's stamp.
    const TERMINFO_REC others = OtherProgram().RenameAndStampAll("00000002");
    // FixedClock fixes the time while in scope, so the stamp is the 14-digit string passed to
    // ExpectStored.
    const FixedClock clock{2031, 4, 27, 13, 52, 8};

    EXPECT_EQ(SetItemUpdateDate(item, "00000002"), 1);
    TERMINFO_REC stored;
    stored.TERM_ID = "00000002";
    ASSERT_EQ(table_.ReadRecord(stored), 1);
    // ItemStamp names the one column the stamp may change; the checks want the other program's
    // values in every other column of the row, and the stamp carried by the memory copy and the
    // list entry.
    const TermInfoColumns stamped = TermInfoColumns::ItemStamp(static_cast<std::size_t>(item));
    other_program::ExpectStored(stored, others, CurrentTerminal, stamped, "20310427135208");
    other_program::ExpectCarried("CurrentTerminal", &CurrentTerminal, stored, stamped);
    other_program::ExpectCarried("TermList", FindTermListEntry("00000002"), stored, stamped);
}

// The first item, a middle one and the last.
INSTANTIATE_TEST_SUITE_P(Items, ItemStampBesideOtherProgram, ::testing::Values(0, 11, 18));

// The other program deleted the terminal meanwhile: the stamp brings no row back (a terminal listed without
// its database), and the memory copy keeps it as after any failed write.
TEST_F(CTermInfoTableTest, AStampAddsNoRowForATerminalDeletedMeanwhile) {
    Insert("00000001", "a");
    AllocateTermLists();
    TermCount = table_.ReadAllRecords(TermListEntries());
    CurrentTerminal = TermList[0];
    {
        // A second connection deletes the row after the list was loaded and before the stamp.
        sql::Connection other;
        other.Open(DbPaths::SystemDbPath());
        other.Execute("DELETE FROM M_TERMINFO WHERE TERM_ID = ?", {std::string("00000001")});
    }
    // The stamp's update finds no row, returns 0 and inserts none.
    EXPECT_EQ(SetItemUpdateDate(3, "00000001"), 0);
    TERMINFO_REC stored;
    stored.TERM_ID = "00000001";
    EXPECT_EQ(table_.ReadRecord(stored), 0);
    EXPECT_FALSE(CurrentTerminal.LAST_UPDATE[3].empty());
}

TEST_F(CTermInfoTableTest, ListBuffersStartEmptyAndLookupStopsAtTheFirstEmptyEntry) {
    AllocateTermLists();
    // The list buffer holds kTermListCapacity entries, each with an empty TERM_ID.
    ASSERT_EQ(TermListEntries().size(), kTermListCapacity);
    EXPECT_TRUE(TermListWorkEntries().back().TERM_ID.empty());
    TermList[0].TERM_ID = "00000001";
    TermList[2].TERM_ID = "00000003";
    EXPECT_EQ(FindTermListEntry("00000001"), &TermList[0]);
    // Lookup stops at the first empty TERM_ID, so 00000003 at index 2 is not found behind the
    // empty index 1.
    EXPECT_EQ(FindTermListEntry("00000003"), nullptr);
    FreeTermLists();
    EXPECT_TRUE(TermListEntries().empty());
    // After FreeTermLists the buffers are empty and lookup returns nullptr.
    EXPECT_EQ(FindTermListEntry("00000001"), nullptr);
}

}  // namespace
