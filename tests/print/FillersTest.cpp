// The fillers end to end: terminal databases made by the schema code → work-table rows → QuilmarReport → PDF
// text.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "LogViewerGrid.h"
#include "PrintFixture.h"
#include "db/CTermConstructTable.h"
#include "db/CTermInfoTable.h"
#include "db/TermList.h"
#include "db/tables/CKihonTable.h"
#include "print/Fillers.h"
#include "print/PrintByKind.h"
#include "support/ForkedChild.h"
#include "support/OtherUser.h"
#include "support/ProgramCopy.h"

namespace {

// SetUp allocates the terminal lists after PrintFixture's setup. TearDown frees them before the
// base tears down, in the reverse order.
class FillersTest : public PrintFixture {
  protected:
    void SetUp() override {
        PrintFixture::SetUp();
        AllocateTermLists();
    }
    void TearDown() override {
        FreeTermLists();
        PrintFixture::TearDown();
    }

    // A registered terminal: its list entry and its database with a device configuration.
    void AddTerminal(const std::string& id, const std::string& name, int mode, int inputs = 0,
                     int cards = 0) {
        // Card readers go in every third slot, so cards 2 sets slots 0 and 3. Image device 2 is
        // always present and the tenant is always "0042". TermList must have room for the new
        // entry, and TermCount counts it.
        MakeTermDb(id);
        TERMCONSTRUCT_REC c;
        c.TERM_ID = id;
        CTermConstructTable().InitRecord(c);
        for (int i = 0; i < inputs; ++i) {
            c.INDEVICE_UMU[static_cast<std::size_t>(i)] = 1;
        }
        for (int i = 0; i < cards; ++i) {
            c.CARDREADER_UMU[static_cast<std::size_t>(i * 3)] = 1;
        }
        c.IMGDEVICE_UMU[2] = 1;
        ASSERT_EQ(CTermConstructTable().UpdateRecord(c), 1);
        TERMINFO_REC& e = TermList[static_cast<std::size_t>(TermCount++)];
        e.TERM_ID = id;
        e.TENANTO_ID = "0042";
        e.TERM_NAME = name;
        e.TUHO_MODE = mode;
    }

    // Only the kind and range are set; callers overwrite PRINT_KIND for other kinds.
    static PrintRequest Range(const std::string& from, const std::string& to) {
        PrintRequest r;
        r.PRINT_KIND = PrintKind::TerminalList;
        r.FROM_TERM_ID = from;
        r.TO_TERM_ID = to;
        return r;
    }
};

TEST_F(FillersTest, TerminalListPrintsTheTerminalsOfTheRangeWithTheirDeviceCounts) {
    AddTerminal("01000001", "本社ビル", 0, 3, 2);
    AddTerminal("01000002", "O'Neil 倉庫", 2);
    AddTerminal("01000003", "範囲外", 3);
    // Connecting to the out-of-range terminal first lets the test check that printing the others
    // leaves TermConn on it.
    ASSERT_EQ(CDbAccess::ConnectTermDb("01000003"), 1);
    sql::Connection* selected = TermConn.Get();

    EXPECT_EQ(PrintByKind(nullptr, Range("01000001", "01000002")), 1);

    const auto rows = WorkRows("T_TERMLIST");
    ASSERT_EQ(rows.size(), 2u);
    // The id prints as "01-000001". The 3 inputs and 2 card readers set by AddTerminal appear as
    // counts, with 1 for the single image device.
    EXPECT_EQ(rows[0],
              (std::vector<std::string>{"1", "01-000001", "0042", "本社ビル", "Olvar", "3", "0", "2", "1"}));
    EXPECT_EQ(rows[1][4], "小型送信機");
    const std::string text = OnlyPdfText("M_TERMLIST");
    // A name with an apostrophe reaches the work table and the report whole.
    EXPECT_NE(text.find("O'Neil 倉庫"), std::string::npos) << text;
    EXPECT_EQ(text.find("範囲外"), std::string::npos);
    EXPECT_EQ(TermConn.Get(), selected);  // the selected terminal's connection was not re-pointed
}

TEST_F(FillersTest, TerminalListWithoutTerminalsInRangePrintsNothing) {
    AddTerminal("01000001", "本社ビル", 0);
    // An empty range is still success: it returns 1 and makes no PDF.
    EXPECT_EQ(PrintTerminalList(Range("02000000", "02999999")), 1);
    EXPECT_EQ(PdfCount(), 0u);
}

TEST_F(FillersTest, TerminalListFailsWhenATerminalsDatabaseIsMissing) {
    AddTerminal("01000001", "本社ビル", 0);
    AddTerminal("01000002", "倉庫", 0);
    // The connection is dropped before the file is removed. One missing database fails the whole
    // list with 0 and no PDF.
    CDbAccess::DisconnectTermDb();
    std::filesystem::remove(folder_.Path("MDB/T01000002.mdb"));
    EXPECT_EQ(PrintTerminalList(Range("01000001", "01000002")), 0);
    EXPECT_EQ(PdfCount(), 0u);
}

// A list whose fill is refused half way (a name larger than the print work database takes) prints nothing,
// leaves the work table as the list before left it, and tells the print work database's error.
TEST_F(FillersTest, TerminalListRefusedHalfWayLeavesTheTableAsBeforeAndIsTold) {
    AddTerminal("01000001", "本社ビル", 0);
    ASSERT_EQ(PrintByKind(nullptr, Range("01000001", "01000001")), 1);
    const auto before = WorkRows("T_TERMLIST");
    ASSERT_EQ(before.size(), 1u);
    const std::size_t printed = PdfCount();
    const std::size_t told = boxes_.Calls().size();

    AddTerminal("01000002", "倉庫", 0);
    // The name is one byte over sql::kLargestValue, so the fill fails at the third of four
    // terminals.
    AddTerminal("01000003", std::string(sql::kLargestValue + 1, 'N'), 0);
    AddTerminal("01000004", "支店", 0);
    PrintByKind(nullptr, Range("01000001", "01000004"));

    // The table still equals the single-row list from before, so the rows of the partial fill were
    // not kept.
    EXPECT_EQ(WorkRows("T_TERMLIST"), before);
    EXPECT_EQ(PdfCount(), printed);
    ASSERT_EQ(boxes_.Calls().size(), told + 1);
    EXPECT_EQ(boxes_.Calls().back().text, "印刷データの作成中にエラーが発生しました。");
}

TEST_F(FillersTest, BasicDataPrintsLabelsAndMasksThePin) {
    MakeTermDb("01000001");
    KIHON_REC k;
    CKihonTable().InitRecord(&k);
    k.TERM_ID = "01000001";
    k.LINE_KIND = 3;
    k.TELNO = std::string(24, '_');
    k.TEIJI_JIKOKU = "011230";
    k.KEYBOX_ERIA = 5;
    k.LINE_CHANGE_ANSHO = "4321";
    k.BATTERY_CHECK_UMU = 0;
    k.BATTERY_CHECK_JIKOKU = "020304";
    k.CARD_OPEMODE = 1;
    ASSERT_EQ(CKihonTable().WriteRecord(&k), 1);
    PrintRequest r;
    r.PRINT_KIND = PrintKind::BasicData;
    r.TERM_ID = "01000001";
    r.TERM_NAME = "本社ビル";
    EXPECT_EQ(PrintByKind(nullptr, r), 1);
    // Traced from the record: 24 underscores become 24 spaces, KEYBOX_ERIA 5 becomes "05",
    // "011230" becomes "01日12時30分", BATTERY_CHECK_UMU 0 gives "なし" with a blank time, and the PIN
    // "4321" shows as eight asterisks and never reaches the PDF.
    const auto rows = WorkRows("T_Kihon");
    ASSERT_EQ(rows.size(), 1u);
    const auto& v = rows[0];
    EXPECT_EQ(v[0], "01-000001");
    EXPECT_EQ(v[2], "ISDN");
    EXPECT_EQ(v[3], std::string(24, ' '));
    EXPECT_EQ(v[19], "********");
    EXPECT_EQ(v[21], "05");
    EXPECT_EQ(v[24], "01日12時30分");
    EXPECT_EQ(v[26], "なし");
    EXPECT_EQ(v[27], "");
    EXPECT_EQ(v[30], "フェリカVorn標準");
    const std::string text = OnlyPdfText("M_Kihon");
    EXPECT_NE(text.find("01日12時30分"), std::string::npos) << text;
    EXPECT_EQ(text.find("4321"), std::string::npos);
}

// F9 of a settings page or of the terminal list when the print work database fails: the operator is told, as
// by the card search reports, and no report is printed. A terminal read that fails stays silent.
struct PrintFailureCase {
    const char* name;
    int kind;
    // Each fault is set up after the terminal and its basic record exist: refused work-table
    // inserts, a work database overwritten with 4096 bytes of 'x', a report application that exits
    // 3, or the basic-data table dropped.
    enum Fault { RefusedInsert, DamagedFile, ReportAppFails, NoBasicData } fault;
    const char* box;  // empty: no box
};

class PrintFailureTest : public FillersTest, public ::testing::WithParamInterface<PrintFailureCase> {};

TEST_P(PrintFailureTest, IsShownOnceAndNothingIsPrinted) {
    const PrintFailureCase& c = GetParam();
    AddTerminal("01000001", "本社ビル", 0);
    KIHON_REC k;
    CKihonTable().InitRecord(&k);
    k.TERM_ID = "01000001";
    ASSERT_EQ(CKihonTable().WriteRecord(&k), 1);
    switch (c.fault) {
        case PrintFailureCase::RefusedInsert:
            // Both tables are refused, so the same setup serves either kind.
            for (const char* table : {"T_Kihon", "T_TERMLIST"}) {
                RefuseRows(table);
            }
            break;
        case PrintFailureCase::DamagedFile:
            folder_.Write("MDB/Prt_Data.mdb", std::string(4096, 'x'));
            break;
        case PrintFailureCase::ReportAppFails:
            ReplaceReportApp("exit 3");
            break;
        case PrintFailureCase::NoBasicData:
            TermConn->Execute("DROP TABLE M_KIHON");
            break;
    }
    PrintRequest r = Range("01000001", "01000001");
    r.PRINT_KIND = c.kind;
    r.TERM_ID = "01000001";
    r.TERM_NAME = "本社ビル";
    EXPECT_EQ(PrintByKind(nullptr, r), 0);
    EXPECT_EQ(PdfCount(), 0u);
    std::vector<std::string> texts;
    for (const auto& call : boxes_.Calls()) {
        texts.push_back(call.text);
    }
    // An empty box string means no box at all, as for the failed terminal read.
    EXPECT_EQ(texts, c.box[0] == 0 ? std::vector<std::string>{} : std::vector<std::string>{c.box});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrintFailureTest,
    ::testing::Values(
        PrintFailureCase{"BasicDataRefusedInsert", PrintKind::BasicData, PrintFailureCase::RefusedInsert,
                         "印刷データの作成中にエラーが発生しました。"},
        PrintFailureCase{"BasicDataDamagedFile", PrintKind::BasicData, PrintFailureCase::DamagedFile,
                         "印刷データの作成中にエラーが発生しました。"},
        PrintFailureCase{"TerminalListRefusedInsert", PrintKind::TerminalList,
                         PrintFailureCase::RefusedInsert, "印刷データの作成中にエラーが発生しました。"},
        PrintFailureCase{"TerminalListDamagedFile", PrintKind::TerminalList, PrintFailureCase::DamagedFile,
                         "印刷データの作成中にエラーが発生しました。"},
        PrintFailureCase{"ReportAppFails", PrintKind::BasicData, PrintFailureCase::ReportAppFails,
                         "印刷処理でエラーが発生しました。"},
        PrintFailureCase{"TerminalReadFails", PrintKind::BasicData, PrintFailureCase::NoBasicData, ""}),
    [](const ::testing::TestParamInfo<PrintFailureCase>& info) { return std::string(info.param.name); });

// The log viewers' reports end in a damaged print work database as the others do: told, never silently.
TEST_F(FillersTest, ALogViewersReportThatEndsInTheWorkDatabaseIsTold) {
    AddTerminal("01000001", "本社ビル", 0);
    // The viewer reads the current terminal. One dated row is set and selected so each report has
    // data, and each call returns 0 with one box, two boxes in all.
    CurrentTerminal = TermList[0];
    folder_.Write("MDB/Prt_Data.mdb", std::string(4096, 'x'));
    LogViewerGrid viewer(1);
    ASSERT_TRUE(viewer.Ready());
    ui::CSpreadSheet& grid = viewer.Grid();
    grid.SetCellText(2, 1, "2026/05/14 08:21:40");
    grid.SelectRows(1, 1, false);
    PrintRequest r;
    r.TERM_ID = "01000001";
    r.PRINT_KIND = PrintKind::AlarmHistory;
    EXPECT_EQ(PrintAlarmHistory(nullptr, r, grid), 0);
    r.PRINT_KIND = PrintKind::ErrorLog;
    EXPECT_EQ(PrintErrorLog(nullptr, 3, r, grid), 0);
    std::vector<std::string> texts;
    for (const auto& call : boxes_.Calls()) {
        texts.push_back(call.text);
    }
    EXPECT_EQ(texts, std::vector<std::string>(2, "印刷データの作成中にエラーが発生しました。"));
    EXPECT_EQ(PdfCount(), 0u);
}

TEST_F(FillersTest, DispatcherChecksTheDatabaseFirstAndIgnoresUnknownKinds) {
    PrintRequest r;
    // Unknown kinds 25 and -1 return 1 with no box while the print work database exists. Once its
    // file is removed the check fails first: 0 and one box with owner 0, from the nullptr parent.
    r.PRINT_KIND = 25;
    EXPECT_EQ(PrintByKind(nullptr, r), 1);
    r.PRINT_KIND = -1;
    EXPECT_EQ(PrintByKind(nullptr, r), 1);
    EXPECT_TRUE(boxes_.Calls().empty());
    std::filesystem::remove(PrtPath());
    EXPECT_EQ(PrintByKind(nullptr, r), 0);
    ASSERT_EQ(boxes_.Calls().size(), 1u);
    EXPECT_EQ(boxes_.Calls()[0].text, "印刷用ＭＤＢがありません。");
    EXPECT_EQ(boxes_.Calls()[0].owner, 0u);
}

// The print work database as another member left it: operator B changes the report layouts through SQLite
// itself, operator A prints the terminal list. A layout table that never ends is refused with the print work
// database's box, a layout of a gigabyte ends the report application with the print error, each within 60 s
// and with no report application left running; the unchanged database prints.
struct LayoutCase {
    const char* name;
    std::vector<std::string> change;  // what B runs on the print work database
    const char* box;                  // the box A's print ends with, nullptr when it prints
};

class MemberLayoutTest : public FillersTest, public ::testing::WithParamInterface<LayoutCase> {};

// The processes whose command line names `path`.
std::vector<std::string> ProcessesNaming(const std::string& path) {
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        std::ifstream in(e.path() / "cmdline", std::ios::binary);
        const std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (line.find(path) != std::string::npos) {
            found.push_back(e.path().filename().string());
        }
    }
    return found;
}

TEST_P(MemberLayoutTest, AsPrintEndsWithThePrintErrorAndLeavesNoReportApplication) {
    if (!testuser::CanSwitch()) {
        GTEST_SKIP() << testuser::kCannotSwitch;
    }
    const LayoutCase& c = GetParam();
    AddTerminal("01000001", "本社ビル", 0);
    CDbAccess::DisconnectTermDb();
    // A's program runs the report application where A may reach it.
    const ProgramCopy programs({std::filesystem::path(std::getenv("QUILMAR_PROGRAM_DIR")) / "QuilmarReport"});
    ASSERT_EQ(programs.Error(), "");
    // The folder's report application becomes a link to the copy. The checks below show that
    // sharing the folder left the copy owned by this user and mode 0555.
    const std::filesystem::path reportApp = folder_.Root() / "QuilmarReport";
    std::filesystem::remove(reportApp);
    std::filesystem::create_symlink(programs.Path("QuilmarReport"), reportApp);
    ASSERT_TRUE(testuser::ShareTreeWithTeam(folder_.Root().string()));
    struct stat copied {};
    ASSERT_EQ(::stat(reportApp.c_str(), &copied), 0);
    ASSERT_EQ(copied.st_uid, ::geteuid())
        << "sharing the folder gave the report application A runs to the team";
    ASSERT_EQ(copied.st_mode & 07777, 0555u)
        << "sharing the folder gave the report application A runs to the team";
    // The PDF and runtimes folders are opened to everyone so both operators' children can write
    // there. told.txt carries A's box texts back to the parent.
    ASSERT_EQ(::chmod(PdfDir().c_str(), 0777), 0);
    const std::string runtimes = folder_.Path("runtimes");
    ASSERT_TRUE(std::filesystem::create_directory(runtimes));
    ASSERT_EQ(::chmod(runtimes.c_str(), 0777), 0);
    const std::string prt = PrtPath();
    // The child returns 99 if it cannot switch user, else the count of failed steps. After the
    // first failure, later statements are counted as failed without running: a failed open with
    // three statements gives 4.
    ForkedChild b([&]() -> int {
        if (!testuser::Become(testuser::kOperatorB, runtimes)) {
            return 99;
        }
        sqlite3* db = nullptr;
        int failed = sqlite3_open_v2(prt.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK ? 0 : 1;
        for (const std::string& statement : c.change) {
            failed +=
                failed == 0 && sqlite3_exec(db, statement.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK
                    ? 0
                    : 1;
        }
        sqlite3_close(db);
        return failed;
    });
    ASSERT_EQ(b.Wait(30000), 0);

    const std::string told = runtimes + "/told.txt";
    ForkedChild a([&]() -> int {
        // SystemConn is reset before switching user so A connects to the system database afresh;
        // 98 means that connection failed.
        SystemConn.Reset();
        if (!testuser::Become(testuser::kOperatorA, runtimes)) {
            return 99;
        }
        if (CDbAccess::ConnectSystemDb() != 1) {
            return 98;
        }
        // A's exit code is PrintByKind's result, 1 for a print and 0 on failure. Each box text is
        // written on its own line.
        const int printed = PrintByKind(nullptr, Range("01000001", "01000001"));
        std::ofstream out(told);
        for (const auto& call : boxes_.Calls()) {
            out << call.text << '\n';
        }
        return printed;
    });
    EXPECT_EQ(a.Wait(60000), c.box == nullptr ? 1 : 0) << "-1: A's print did not end";
    std::ifstream in(told);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
              c.box == nullptr ? std::string() : std::string(c.box) + "\n");
    EXPECT_EQ(PdfCount(), c.box == nullptr ? 1u : 0u);
    // Once A has ended, no process may still name the print work database's path.
    EXPECT_EQ(ProcessesNaming(prt), std::vector<std::string>{}) << "a report application is still running";
}

// Makes table big holding the rows 1..1000, built by a recursive CTE.
const std::vector<std::string> kThousandRows{
    "CREATE TABLE big (n INTEGER)",
    "INSERT INTO big WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 1000) "
    "SELECT n FROM c"};

// The endless view cross-joins big three times, 1000³ = a billion row combinations, and its filter
// never holds since every n is at least 1. The gigabyte case replaces SECTIONS with
// hex(zeroblob(499999999)), 999999998 characters a row.
INSTANTIATE_TEST_SUITE_P(
    Faults, MemberLayoutTest,
    ::testing::Values(
        LayoutCase{"EndlessViewAsTheLayouts",
                   {kThousandRows[0], kThousandRows[1], "ALTER TABLE R_LAYOUT RENAME TO R_LAYOUT_B",
                    "CREATE VIEW R_LAYOUT AS SELECT t.* FROM big a, big b, big c LEFT JOIN R_LAYOUT_B t "
                    "WHERE a.n + b.n + c.n < 0"},
                   "印刷データの作成中にエラーが発生しました。"},
        LayoutCase{"LayoutOfAGigabyte",
                   {"ALTER TABLE R_LAYOUT RENAME COLUMN SECTIONS TO SECTIONS_B",
                    "ALTER TABLE R_LAYOUT ADD COLUMN SECTIONS TEXT GENERATED ALWAYS AS "
                    "(hex(zeroblob(499999999))) VIRTUAL",
                    "ALTER TABLE R_LAYOUT DROP COLUMN SECTIONS_B"},
                   // Not the program's schema: refused when the print data is made, before the report runs.
                   "印刷データの作成中にエラーが発生しました。"},
        LayoutCase{"Unchanged", {}, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
