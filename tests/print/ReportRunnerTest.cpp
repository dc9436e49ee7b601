// The report runner and the statement runner against the installed print work database and a report
// application that is QuilmarReport itself or a stand-in script (to see its command line and exit status).
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "platform/ui/BusyWait.h"

#include "PrintFixture.h"
#include "platform/os/Clock.h"
#include "platform/os/FileLock.h"
#include "print/PrintWorkDb.h"
#include "print/ReportScript.h"
#include "support/ForkedChild.h"
#include "support/OtherUser.h"

extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace {

using RunnerTest = PrintFixture;

// A report application the runner started that writes its pid to `pidFile` before it turns into a long
// sleep: killed and reaped when the guard goes, so that a test that fails with it still running leaves no
// process behind (ctest would wait for its output). Only a child of this test's process is killed: once the
// runner has reaped it, its pid may be another process's.
class ReportAppGuard {
  public:
    explicit ReportAppGuard(std::filesystem::path pidFile) : pidFile_(std::move(pidFile)) {}
    ~ReportAppGuard() {
        pid_t pid = 0;
        if (!(std::ifstream(pidFile_) >> pid) || pid <= 1 || ParentOf(pid) != ::getpid()) {
            return;
        }
        ::kill(pid, SIGKILL);
        // The runner's own reaper may be first.
        os::PollUntil(10000, 5,
                      [pid] { return ::waitpid(pid, nullptr, WNOHANG) != 0 || ::kill(pid, 0) != 0; });
    }
    ReportAppGuard(const ReportAppGuard&) = delete;
    ReportAppGuard& operator=(const ReportAppGuard&) = delete;

  private:
    // The parent of `pid` by /proc (its fourth field, after the name in parentheses); 0 when not known.
    static pid_t ParentOf(pid_t pid) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        const std::string line(std::istreambuf_iterator<char>(stat), {});
        const std::size_t name = line.rfind(')');
        std::istringstream fields(name == std::string::npos ? std::string() : line.substr(name + 1));
        char state = 0;
        pid_t parent = 0;
        return fields >> state >> parent ? parent : 0;
    }

    std::filesystem::path pidFile_;
};

TEST_F(RunnerTest, TheReportApplicationGetsTheDatabaseAndMacroAsSeparateArgumentsNeverThroughAShell) {
    ReplaceReportApp("for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$(dirname \"$0\")/args.txt\"; done");
    const std::string odd = folder_.Path("a b'c;$(x)/Prt.mdb");
    EXPECT_EQ(RunReportMacro(odd, "M_Sig"), 1);
    EXPECT_EQ(folder_.Read("args.txt"), odd + "\n/RUNTIME\n/X\nM_Sig\n");
    EXPECT_TRUE(boxes_.Calls().empty());
}

TEST_F(RunnerTest, AReportThatFailedInsideTheApplicationIsAFailureWithAMessage) {
    ReplaceReportApp("exit 3");
    EXPECT_EQ(RunReportMacro(PrtPath(), "M_Sig"), 0);
    ASSERT_EQ(boxes_.Calls().size(), 1u);
    EXPECT_EQ(boxes_.Calls()[0].text, "印刷処理でエラーが発生しました。");
    EXPECT_EQ(boxes_.Calls()[0].caption, "QN_KR7720RmtPc");
}

// The program's data kept in a folder apart: the report application is the one beside the program file; one
// put into the data folder is never run, and the report is printed all the same.
TEST_F(RunnerTest, TheReportApplicationBesideTheProgramRunsNeverOneOfTheDataFolder) {
    ReplaceReportApp("touch \"$(dirname \"$0\")/planted-ran\"");
    const std::filesystem::path program = folder_.Root() / "program";
    std::filesystem::create_directories(program);
    std::filesystem::create_symlink(
        std::filesystem::path(std::getenv("QUILMAR_PROGRAM_DIR")) / "QuilmarReport",
        program / "QuilmarReport");
    ProgramFolder = program.string() + "/";
    ReportRow row{"03-000003", "三番ビル"};
    for (int code = 1; code <= 48; ++code) {
        row.push_back(std::to_string(300 + code));
    }
    EXPECT_EQ(RunReportScript(ReportScript().Table("T_SIG", {row}).Macro("M_Sig")), 1);
    EXPECT_FALSE(folder_.Exists("planted-ran"));
    EXPECT_EQ(Pdfs("M_Sig").size(), 1u);
    EXPECT_TRUE(boxes_.Calls().empty());
}

// A report application that does not end is ended at the time limit: the report fails with the print error,
// and no process of it is left.
TEST_F(RunnerTest, AReportApplicationThatDoesNotEndIsEndedAtItsLimitWithThePrintError) {
    ReplaceReportApp("echo $$ > \"$(dirname \"$0\")/pid\"; exec sleep 600");
    const ReportAppGuard started(folder_.Root() / "pid");
    const auto limit = std::exchange(ReportAppTimeLimit, std::chrono::milliseconds(1500));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunReportMacro(PrtPath(), "M_Sig"), 0);
    const auto took = std::chrono::steady_clock::now() - start;
    ReportAppTimeLimit = limit;
    EXPECT_GE(took, std::chrono::milliseconds(1500));
    EXPECT_LT(took, std::chrono::seconds(30));
    ASSERT_EQ(boxes_.Calls().size(), 1u);
    EXPECT_EQ(boxes_.Calls()[0].text, "印刷処理でエラーが発生しました。");
    const pid_t pid = std::stoi(folder_.Read("pid"));
    EXPECT_NE(::kill(pid, 0), 0) << "the report application is still there";
    EXPECT_FALSE(ui::BusyWaitShowing());

    // One that ends in time is waited for as before.
    ReplaceReportApp("sleep 0.5");
    ReportAppTimeLimit = std::chrono::milliseconds(20000);
    EXPECT_EQ(RunReportMacro(PrtPath(), "M_Sig"), 1);
    ReportAppTimeLimit = limit;
}

TEST_F(RunnerTest, AMissingReportApplicationIsReportedAndNothingRuns) {
    std::filesystem::remove(folder_.Root() / "QuilmarReport");
    EXPECT_EQ(RunReportMacro(PrtPath(), "M_Sig"), 0);
    ASSERT_EQ(boxes_.Calls().size(), 1u);
    EXPECT_EQ(boxes_.Calls()[0].text, "QuilmarReportが見つかりません");
    EXPECT_EQ(boxes_.Calls()[0].icon, ui::mb::IconWarning);
}

TEST_F(RunnerTest, TheScreensKeepPaintingWhileTheReportRuns) {
    ReplaceReportApp("sleep 0.3");
    bool sawWaitWindow = false;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout,
                     [&] { sawWaitWindow = sawWaitWindow || ui::BusyWaitShowing(); });
    probe.start(10);
    EXPECT_EQ(RunReportMacro(PrtPath(), "M_Sig"), 1);
    EXPECT_TRUE(sawWaitWindow);  // the timer ran during the wait: the event loop was not blocked
    EXPECT_FALSE(ui::BusyWaitShowing());
}

// A work table is emptied and filled in one transaction: a row refused half way leaves the table as the
// report before left it, and nothing after it runs (no later table, no macro).
struct RefusedRowCase {
    const char* name;
    ReportRow refused;  // the middle row of the fill
};

class RefusedRowTest : public RunnerTest, public ::testing::WithParamInterface<RefusedRowCase> {};

TEST_P(RefusedRowTest, LeavesTheTableAsBeforeAndEndsTheReport) {
    ReplaceReportApp("touch \"$(dirname \"$0\")/ran\"");
    ASSERT_EQ(RunReportScript(ReportScript()
                                  .Table("T_ANSHO01", {{"05-000005", "007", "前の行", "7"}})
                                  .Table("T_ANSHO02", {{"05-000005", "051", "別表", "51"}})),
              1);
    const auto before = WorkRows("T_ANSHO01");

    ReportScript script;
    script
        .Table("T_ANSHO01",
               {{"01-234567", "001", "A", "1"}, GetParam().refused, {"01-234567", "003", "C", "3"}})
        .Table("T_ANSHO02", {{"01-234567", "051", "D", "51"}})
        .Macro("M_AnshoSet");
    ReportFailure failed = ReportFailure::None;
    EXPECT_EQ(RunReportScript(script, &failed), 0);
    EXPECT_EQ(failed, ReportFailure::WorkDb);
    EXPECT_EQ(WorkRows("T_ANSHO01"), before);
    ASSERT_EQ(WorkRows("T_ANSHO02").size(), 1u);
    EXPECT_EQ(WorkRows("T_ANSHO02")[0][2], "別表");  // the later table was not touched
    EXPECT_FALSE(folder_.Exists("ran"));             // no macro after a failed fill
    EXPECT_TRUE(boxes_.Calls().empty());             // the report's caller tells it
}

INSTANTIATE_TEST_SUITE_P(
    Fills, RefusedRowTest,
    ::testing::Values(RefusedRowCase{"TooManyValues", {"01-234567", "002", "B", "2", "one too many"}},
                      RefusedRowCase{"TooFewValues", {"01-234567", "002"}},
                      RefusedRowCase{"ValueLargerThanAnyStored",
                                     {"01-234567", "002", std::string(sql::kLargestValue + 1, 'B'), "2"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Every row of a large fill is there, in the order written, and replaces what the table held.
TEST_F(RunnerTest, AFillOfManyRowsHoldsEveryRowInOrder) {
    ASSERT_EQ(RunReportScript(ReportScript().Table("T_TERMLIST", {ReportRow(9, "前")})), 1);
    std::vector<ReportRow> rows;
    for (int i = 1; i <= 3000; ++i) {
        const std::string n = std::to_string(i);
        rows.push_back({n, "07-" + n, "0" + n, "物件 " + n, "PD-2", n, "1", "2", "3"});
    }
    EXPECT_EQ(RunReportScript(ReportScript().Table("T_TERMLIST", rows)), 1);
    const auto written = WorkRows("T_TERMLIST");
    ASSERT_EQ(written.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(written[i], rows[i]) << "row " << i;
    }
}

// A work table another program made again to ignore some rows (a column that must be unique and drops a
// second row with the same value): the print work database is not the program's own any more and is refused
// at its open, before any table of the report is written. The report ends with the work database's failure,
// the table before the remade one and the remade one keep what they held, and no report runs.
TEST_F(RunnerTest, AWorkTableAnotherProgramRemadeEndsTheReportBeforeAnyTableIsWritten) {
    ASSERT_EQ(RunReportScript(ReportScript().Table("T_ANSHO02", {{"05-000005", "051", "前の別表", "51"}})),
              1);
    const auto before = WorkRows("T_ANSHO02");
    {
        sql::Connection conn;
        conn.Open(PrtPath());
        const sql::Recordset made(conn, "SELECT sql FROM sqlite_master WHERE name = 'T_ANSHO01'");
        std::string remade = made.Field(0).value_or("");
        const sql::Recordset columns(conn, "PRAGMA table_info(T_ANSHO01)");
        remade.insert(remade.rfind(')'),
                      ", UNIQUE (" + sql::QuoteIdent(columns.Field(1).value_or("")) + ") ON CONFLICT IGNORE");
        conn.Execute("DROP TABLE T_ANSHO01");
        conn.Execute(remade);
        conn.Execute("INSERT INTO T_ANSHO01 VALUES ('05-000005', '007', '前の行', '7')");
    }
    ReplaceReportApp("touch \"$(dirname \"$0\")/ran\"");
    ReportScript script;
    script.Table("T_ANSHO02", {{"01-234567", "052", "新しい別表", "52"}})
        .Table("T_ANSHO01", {{"01-234567", "001", "A", "1"}, {"01-234567", "002", "B", "2"}})
        .Macro("M_AnshoSet");
    ReportFailure failed = ReportFailure::None;
    EXPECT_EQ(RunReportScript(script, &failed), 0);
    EXPECT_EQ(failed, ReportFailure::WorkDb);
    EXPECT_EQ(WorkRows("T_ANSHO02"), before) << "a table was written before the refusal";
    EXPECT_EQ(WorkRows("T_ANSHO01"),
              (std::vector<std::vector<std::string>>{{"05-000005", "007", "前の行", "7"}}));
    EXPECT_FALSE(folder_.Exists("ran"));
}

TEST_F(RunnerTest, AMissingPrintWorkDatabaseIsAFailure) {
    std::filesystem::remove(PrtPath());
    EXPECT_EQ(RunReportScript(ReportScript().Table("T_SIG", {})), 0);
    EXPECT_FALSE(std::filesystem::exists(PrtPath()));  // never created by a report
}

TEST_F(RunnerTest, AQuoteInAValueReachesTheReportUnchanged) {
    std::vector<std::string> row{"01-234567", "O'Neil 物件"};
    for (int i = 0; i < 48; ++i) {
        row.push_back(i == 0 ? "'; drop table T_SIG; --" : "123");
    }
    EXPECT_EQ(RunReportScript(ReportScript().Table("T_SIG", {row}).Macro("M_Sig")), 1);
    EXPECT_EQ(WorkRows("T_SIG").at(0).at(1), "O'Neil 物件");
    const std::string text = OnlyPdfText("M_Sig");
    EXPECT_NE(text.find("O'Neil 物件"), std::string::npos) << text;
    EXPECT_NE(text.find("信号コード"), std::string::npos);
}

// Whether process `pid` has the file at `path` open.
bool HasOpen(pid_t pid, const std::string& path) {
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        std::error_code unreadable;
        if (std::filesystem::read_symlink(fd.path(), unreadable) == path) {
            return true;
        }
    }
    return false;
}

// Two programs printing from one program folder at once (two operators' instances): the second fills the work
// tables only once the first one's report application has finished, so each report shows its own terminal.
TEST_F(RunnerTest, TwoProgramsPrintingAtOnceNeverMixTheirReports) {
    // The first program's report application stops before it reads the work tables until the test opens the
    // gate; the second program's runs at once.
    const std::string real = std::string(std::getenv("QUILMAR_PROGRAM_DIR")) + "/QuilmarReport";
    ReplaceReportApp(
        "echo started >> \"$(dirname \"$0\")/started.txt\"\n"
        "if [ -n \"$PRINT_GATE\" ]; then while [ ! -e \"$PRINT_GATE\" ]; do sleep 0.02; done; fi\n"
        "exec \"" +
        real + "\" \"$@\"");
    const std::string peer =
        std::filesystem::read_symlink("/proc/self/exe").parent_path() / "test_print_peer";
    const std::string gate = folder_.Path("gate");

    os::Process first;
    ::setenv("PRINT_GATE", gate.c_str(), 1);
    ASSERT_TRUE(first.Start(peer, {folder_.Root().string(), "01-000001", "一番ビル"}));
    ::unsetenv("PRINT_GATE");
    ASSERT_TRUE(os::PollUntil(60000, 10, [&] { return folder_.Exists("started.txt"); }));

    os::Process second;
    ASSERT_TRUE(second.Start(peer, {folder_.Root().string(), "02-000002", "二番ビル"}));
    // Either it has come to the print lock, which the first program holds, or (as it must not) it has printed
    // meanwhile.
    const std::string lock = folder_.Path("MDB/.Prt_Data.mdb.lock");
    ASSERT_TRUE(os::PollUntil(60000, 10, [&] { return HasOpen(second.Pid(), lock) || !second.IsRunning(); }));
    EXPECT_EQ(folder_.Read("started.txt"), "started\n");

    folder_.Write("gate", "");
    ASSERT_TRUE(first.Wait(60000));
    ASSERT_TRUE(second.Wait(60000));
    EXPECT_EQ(first.ExitCode(), 0);
    EXPECT_EQ(second.ExitCode(), 0);
    const auto pdfs = Pdfs("M_Sig");
    ASSERT_EQ(pdfs.size(), 2u);
    const std::string firstText = PdfText(pdfs[0]);
    const std::string secondText = PdfText(pdfs[1]);
    EXPECT_NE(firstText.find("一番ビル"), std::string::npos) << firstText;
    EXPECT_EQ(firstText.find("二番ビル"), std::string::npos) << firstText;
    EXPECT_NE(secondText.find("二番ビル"), std::string::npos) << secondText;
    EXPECT_EQ(secondText.find("一番ビル"), std::string::npos) << secondText;
}

// Waits, for a bounded time, until `path` exists.
bool Appears(const std::string& path) {
    return os::PollUntil(60000, 5, [&] { return std::filesystem::exists(path); });
}

// A team shares the program folder, as the README sets one up, and a user outside the team may read it. The
// print lock is the lock of those who may write the work tables: the outsider can neither open it nor stall
// printing with the lock file an earlier build made for every user (the print goes through), nor by holding
// the work database (the print ends when the database's wait is over). A member whose report keeps the lock
// past the wait has another's print end in the print error, not wait for as long as he likes.
TEST_F(RunnerTest, NoOneStallsPrintingBeyondTheWait) {
    if (!testuser::CanSwitch()) {
        GTEST_SKIP() << testuser::kCannotSwitch;
    }
    const std::string prt = PrtPath();
    const std::string oldLock = folder_.Path("MDB/Prt_Data.lock");
    folder_.Write("MDB/Prt_Data.lock", "");
    ASSERT_TRUE(testuser::ShareWithTeam(folder_.Root().string()));
    ASSERT_TRUE(testuser::ShareWithTeam(folder_.Path("MDB")));
    ASSERT_EQ(::chown(prt.c_str(), testuser::kOperatorA, testuser::kTeam), 0);
    ASSERT_EQ(::chmod(prt.c_str(), 0664), 0);
    ASSERT_EQ(::chmod(oldLock.c_str(), 0644), 0);
    const std::string runtimes = folder_.Path("runtimes");
    ASSERT_TRUE(std::filesystem::create_directory(runtimes));
    ReportRow row{"01-000001", "一番ビル"};
    for (int code = 1; code <= 48; ++code) {
        row.push_back(std::to_string(200 + code));
    }
    const ReportScript script = ReportScript().Table("T_SIG", {row}).Macro("M_Sig");
    // The team's first print, under the team's umask, makes the lock: open to those who may write the work
    // tables, and no one else.
    const mode_t mask = ::umask(007);
    const int printed = RunReportScript(script);
    ::umask(mask);
    ASSERT_EQ(printed, 1);
    const std::string lock = folder_.Path("MDB/.Prt_Data.mdb.lock");
    struct stat st {};
    ASSERT_EQ(::stat(lock.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0660u);
    EXPECT_EQ(st.st_gid, testuser::kTeam);

    const std::string outsiderDir = runtimes + "/run-" + std::to_string(testuser::kOutsider);
    ForkedChild outsider([&]() -> int {
        if (!testuser::Become(testuser::kOutsider, runtimes)) {
            return 9;
        }
        if (::open(lock.c_str(), O_RDONLY | O_CLOEXEC) >= 0 ||
            ::open(lock.c_str(), O_WRONLY | O_CLOEXEC) >= 0) {
            return 3;
        }
        const int old = ::open(oldLock.c_str(), O_RDONLY | O_CLOEXEC);
        if (old < 0 || ::flock(old, LOCK_EX) != 0) {
            return 2;
        }
        std::ofstream(outsiderDir + "/held") << "held";
        if (!Appears(outsiderDir + "/next")) {
            return 1;
        }
        const int db = ::open(prt.c_str(), O_RDONLY | O_CLOEXEC);
        struct flock fl {};
        fl.l_type = F_RDLCK;
        if (db < 0 || ::fcntl(db, F_OFD_SETLK, &fl) != 0) {
            return 4;
        }
        std::ofstream(outsiderDir + "/held-db") << "held";
        return Appears(outsiderDir + "/done") ? 0 : 1;
    });
    ASSERT_TRUE(os::PollUntil(
        60000, 5, [&] { return std::filesystem::exists(outsiderDir + "/held") || outsider.Ended(); }));
    EXPECT_EQ(RunReportScript(script), 1) << "the old lock file stalls nothing";
    std::ofstream(outsiderDir + "/next") << "next";
    ASSERT_TRUE(os::PollUntil(
        60000, 5, [&] { return std::filesystem::exists(outsiderDir + "/held-db") || outsider.Ended(); }));
    ReportFailure failed = ReportFailure::None;
    EXPECT_EQ(RunReportScript(script, &failed), 0);
    EXPECT_EQ(failed, ReportFailure::WorkDb) << "told as the work database's failure";
    std::ofstream(outsiderDir + "/done") << "done";
    EXPECT_EQ(outsider.Wait(60000), 0)
        << "3: opened the print lock, 2 and 4: could not hold what it may read";
    EXPECT_TRUE(boxes_.Calls().empty());

    const std::string memberDir = runtimes + "/run-" + std::to_string(testuser::kOperatorB);
    ForkedChild member([&]() -> int {
        if (!testuser::Become(testuser::kOperatorB, runtimes)) {
            return 9;
        }
        os::FileLock writers(lock, prt);
        if (!writers.TryLock()) {
            return 2;
        }
        std::ofstream(memberDir + "/held") << "held";
        return os::PollUntil(120000, 5, [&] { return std::filesystem::exists(memberDir + "/done"); }) ? 0 : 1;
    });
    ASSERT_TRUE(os::PollUntil(
        60000, 5, [&] { return std::filesystem::exists(memberDir + "/held") || member.Ended(); }));
    EXPECT_EQ(RunReportScript(script, &failed), 0);
    EXPECT_EQ(failed, ReportFailure::Lock);
    std::ofstream(memberDir + "/done") << "done";
    EXPECT_EQ(member.Wait(60000), 0) << "2: a member could not take the print lock";
    ASSERT_EQ(boxes_.Calls().size(), 1u);
    EXPECT_EQ(boxes_.Calls()[0].text, "印刷処理でエラーが発生しました。");
    EXPECT_EQ(Pdfs("M_Sig").size(), 2u) << "the first two prints only";
}

TEST(DefaultPrinter, APdfFolderCountsAsAPrinter) {
    ::setenv("QUILMAR_PDF_DIR", "/tmp", 1);
    EXPECT_EQ(CheckDefaultPrinter(), 1);
    ::unsetenv("QUILMAR_PDF_DIR");
}

}  // namespace
