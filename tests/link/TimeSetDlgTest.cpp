// The time set screen on Qt's offscreen platform against the terminal simulator on a pseudo-terminal: the
// clock it shows, F8 with its question, the session it runs, the error dialog and the operation log line.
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

    ui::test::MessageBoxScript boxes_;
    CTimeSetDlg dlg_;
};

TEST_F(TimeSetDlgTest, ShowsTheTerminalAndOneReadingOfTheClock) {
    EXPECT_EQ(dlg_.GetWindowText(), "12:時刻設定 (OLVARモード)");
    EXPECT_EQ(ui::test::ReadControl(dlg_, CTimeSetDlg::IDC_DISPLAY_ID).text, "AB-123456");
    EXPECT_EQ(ui::test::ReadControl(dlg_, CTimeSetDlg::IDC_TERM_NAME).text, "テスト端末");
    EXPECT_EQ(ui::test::ReadControl(dlg_, CTimeSetDlg::IDC_USER).text, "担当者");
    EXPECT_EQ(ui::test::ReadControl(dlg_, CTimeSetDlg::IDC_YEAR).text.size(), 4u);
    for (const int id : {CTimeSetDlg::IDC_MONTH, CTimeSetDlg::IDC_DAY, CTimeSetDlg::IDC_HOUR,
                         CTimeSetDlg::IDC_MINUTE, CTimeSetDlg::IDC_SECOND}) {
        EXPECT_EQ(ui::test::ReadControl(dlg_, id).text.size(), 2u) << id;
    }
    ui::test::SaveScreenshot(dlg_, (dir_ / "timeset.png").string());
}

TEST_F(TimeSetDlgTest, SendsThePcClockAndLogsSuccess) {
    StartSim({}, false);
    SendTime();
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
