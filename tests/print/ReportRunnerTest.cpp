// The report runner and the statement runner against the installed print work database and a report
// application that is QuilmarReport itself or a stand-in script (to see its command line and exit status).
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "platform/ui/BusyWait.h"

#include "PrintFixture.h"
#include "platform/os/Clock.h"
#include "print/PrintWorkDb.h"
#include "print/ReportScript.h"

extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace {

using RunnerTest = PrintFixture;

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

TEST_F(RunnerTest, AStatementThatDoesNotFitItsTableIsRolledBackAloneAndEndsTheReport) {
    ReplaceReportApp("exit 0");
    ReportScript script;
    script.Table("T_ANSHO01", {{"01-234567", "001", "A", "1"}, {"01-234567", "002", "B", "2", "too many"}})
        .Macro("M_AnshoSet");
    ReplaceReportApp("touch \"$(dirname \"$0\")/ran\"");
    EXPECT_EQ(RunReportScript(script), 0);
    const auto rows = WorkRows("T_ANSHO01");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][2], "A");
    EXPECT_FALSE(folder_.Exists("ran"));  // no macro after a failed statement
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

// Whether process `pid` waits in the kernel for an flock another process holds.
bool WaitsForALock(pid_t pid) {
    std::ifstream locks("/proc/locks");
    const std::string mark = " " + std::to_string(pid) + " ";
    for (std::string line; std::getline(locks, line);) {
        if (line.find("-> FLOCK") != std::string::npos && line.find(mark) != std::string::npos) {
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
    // Either it waits for the first program's report, or (as it must not) it has printed meanwhile.
    ASSERT_TRUE(os::PollUntil(60000, 10, [&] { return WaitsForALock(second.Pid()) || !second.IsRunning(); }));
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

TEST(DefaultPrinter, APdfFolderCountsAsAPrinter) {
    ::setenv("QUILMAR_PDF_DIR", "/tmp", 1);
    EXPECT_EQ(CheckDefaultPrinter(), 1);
    ::unsetenv("QUILMAR_PDF_DIR");
}

}  // namespace
