// The time set screen on Qt's offscreen platform against the terminal simulator on a pseudo-terminal: the
// clock it shows, F8 with its question, the session it runs, the error dialog and the operation log line. The
// wall clock stands at 2031-04-27 13:52:08, so every field of it shows where it went.
#include "ExpectedFrames.h"
#include "OperationScreens.h"
#include "SessionFixture.h"
#include "core/AppState.h"
#include "core/CErrorDlg.h"
#include "core/OpeLogLine.h"
#include "core/OperationLog.h"
#include "db/TermList.h"
#include "link/CCommStatusDlg.h"
#include "link/CTimeSetDlg.h"
#include "platform/text/Text.h"
#include "platform/ui/MessageBoxScript.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/ScreenTest.h"
#include "tests/support/FixedClock.h"

#include <fstream>
#include <sstream>

namespace {

class TimeSetDlgTest : public SessionFixture {
  protected:
    void SetUp() override {
        SessionFixture::SetUp();
        ui::test::TestApp();
        boxes_.Install();
        CurrentTermDisplayId = "AB-123456";
        CurrentTermName = "テスト端末";
        Settings.CommMode = 1;
        dlg_.SetSessionTimeScale(scale_);
        ASSERT_TRUE(dlg_.Create(nullptr));
        dlg_.ShowWindow(true);
    }
    void TearDown() override {
        dlg_.DestroyWindow();
        ui::test::ModalHook::Clear();
        SessionFixture::TearDown();
    }
    // F8, Yes to the question, and the session run to its end.
    void SendTime() {
        boxes_.Answer(ui::IDYES);
        ui::test::PressKey(dlg_, ui::Key::F8);
        ASSERT_NE(dlg_.Session(), nullptr);
        EXPECT_FALSE(dlg_.IsWindowEnabled());
        ASSERT_TRUE(ui::test::RunUntil([&] { return dlg_.Session() == nullptr; }, 30000));
        EXPECT_TRUE(dlg_.IsWindowEnabled());
    }
    static std::string Log() { return OperationLogText(); }
    static std::string Field(const std::string& log, OpeLogLine::Slot slot) { return LogField(log, slot); }

    FixedClock clock_{2031, 4, 27, 13, 52, 8};
    ui::test::MessageBoxScript boxes_;
    CTimeSetDlg dlg_;
};

TEST_F(TimeSetDlgTest, ShowsTheTerminalAndOneReadingOfTheClock) {
    EXPECT_EQ(dlg_.GetWindowText(), "12:時刻設定 (OLVARモード)");
    EXPECT_EQ(ui::test::ReadControl(dlg_, CTimeSetDlg::IDC_DISPLAY_ID).text, "AB-123456");
    EXPECT_EQ(ui::test::ReadControl(dlg_, CTimeSetDlg::IDC_TERM_NAME).text, "テスト端末");
    EXPECT_EQ(ui::test::ReadControl(dlg_, CTimeSetDlg::IDC_USER).text, "担当者");
    const std::vector<std::pair<int, const char*>> fields = {
        {CTimeSetDlg::IDC_YEAR, "2031"}, {CTimeSetDlg::IDC_MONTH, "04"},  {CTimeSetDlg::IDC_DAY, "27"},
        {CTimeSetDlg::IDC_HOUR, "13"},   {CTimeSetDlg::IDC_MINUTE, "52"}, {CTimeSetDlg::IDC_SECOND, "08"},
    };
    for (const auto& [id, text] : fields) {
        EXPECT_EQ(ui::test::ReadControl(dlg_, id).text, text) << id;
    }
    ui::test::SaveScreenshot(dlg_, (dir_ / "timeset.png").string());
}

TEST_F(TimeSetDlgTest, SendsThePcClockAndLogsSuccess) {
    Settings.TraceLog = 1;
    StartSim({}, false);
    SendTime();
    // The terminal got the clock without its century, every field in its place.
    EXPECT_EQ(ReceivedFrames(),
              std::vector<std::string>{expected::Hex(expected::Frame("STTM", false, "310427135208"))});
    ASSERT_EQ(boxes_.Calls().size(), 1u);
    EXPECT_EQ(boxes_.Calls()[0].text, "時刻設定を行います。よろしいですか？");
    EXPECT_EQ(boxes_.Calls()[0].caption, "時刻設定確認");
    EXPECT_EQ(Trace(), (std::vector<std::string>{"R STTM", "S ANSE"}));
    const std::string log = Log();
    ASSERT_EQ(log.size(), OpeLogLine::kLineBytes);
    EXPECT_EQ(Field(log, OpeLogLine::kTermId), "AB123456");
    EXPECT_EQ(Field(log, OpeLogLine::kKind), "端末制御");
    EXPECT_EQ(Field(log, OpeLogLine::kDetail), "時刻設定");
    EXPECT_EQ(Field(log, OpeLogLine::kResult), "正常");
    EXPECT_EQ(log.substr(0, 19), "2031/04/27 13:52:08");
    // Both frames in COMM.LOG and every state in the debug log carry the time of the clock.
    std::istringstream comm(ProgramFile("COMM/COMM.LOG"));
    int lines = 0;
    for (std::string line; std::getline(comm, line); ++lines) {
        EXPECT_EQ(line.substr(0, 20), "2031/04/27 13:52:08 ") << line;
    }
    EXPECT_EQ(lines, 2);
    EXPECT_NE(ProgramFile("DBGLog20310427.LOG").find("13:52:08  STS:10\r\n"), std::string::npos);
}

TEST_F(TimeSetDlgTest, NoStartsNothing) {
    boxes_.Answer(ui::IDNO);
    ui::test::PressKey(dlg_, ui::Key::F8);
    EXPECT_EQ(dlg_.Session(), nullptr);
    EXPECT_TRUE(dlg_.IsWindowEnabled());
    EXPECT_TRUE(Log().empty());
}

TEST_F(TimeSetDlgTest, RemoteWithoutDialNumberIsRefusedBeforeAnySession) {
    Settings.CommMode = 0;  // no terminal database: no TELNO
    ui::test::PressKey(dlg_, ui::Key::F8);
    ASSERT_EQ(boxes_.Calls().size(), 1u);
    EXPECT_EQ(boxes_.Calls()[0].text, "接続回線番号が設定されていません。");
    EXPECT_EQ(boxes_.Calls()[0].caption, "エラー");
    EXPECT_EQ(dlg_.Session(), nullptr);
    EXPECT_TRUE(Log().empty());
}

TEST_F(TimeSetDlgTest, ASilentTerminalIsShownAsAnErrorAndLoggedFailed) {
    StartSim({"--fault", "answer:STTM=SILENT"}, false);
    ErrorShown shown;
    CatchErrorDialog(shown);
    SendTime();
    EXPECT_EQ(shown.message, "時刻設定が出来ませんでした。");
    EXPECT_EQ(shown.detail, "伝送異常");
    const std::string log = Log();
    ASSERT_EQ(log.size(), OpeLogLine::kLineBytes);
    EXPECT_EQ(Field(log, OpeLogLine::kResult), "異常");
}

}  // namespace
