// The report runner and the statement runner against the installed print work database and a report
// application that is QuilmarReport itself or a stand-in script (to see its command line and exit status).
#include <QTimer>
#include <fstream>

#include "platform/ui/BusyWait.h"

#include "PrintFixture.h"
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

TEST(DefaultPrinter, APdfFolderCountsAsAPrinter) {
    ::setenv("QUILMAR_PDF_DIR", "/tmp", 1);
    EXPECT_EQ(CheckDefaultPrinter(), 1);
    ::unsetenv("QUILMAR_PDF_DIR");
}

}  // namespace
