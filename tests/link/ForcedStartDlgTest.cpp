// The forced start/release screen on Qt's offscreen platform with a real terminal database and the terminal
// simulator on a pseudo-terminal: the parameter bytes from the screen, the refusals, the session, the error
// dialog and the operation log line.
#include "OperationScreens.h"
#include "SessionFixture.h"
#include "core/AppState.h"
#include "core/CErrorDlg.h"
#include "core/OpeLogLine.h"
#include "core/OperationLog.h"
#include "db/CDbAccess.h"
#include "db/TermDbCreator.h"
#include "db/TermList.h"
#include "db/tables/CKeibisakiTable.h"
#include "db/tables/CKihonTable.h"
#include "link/CCommStatusDlg.h"
#include "link/CForcedStartDlg.h"
#include "platform/text/Text.h"
#include "platform/ui/CSpreadSheet.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/MessageBoxScript.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/ScreenTest.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using Params = CForcedStartDlg::Params;

// Four 0xFF bytes come first, then the tenant numbers from byte 4 on in the given order, then "_".
// For example, {1, 3} gives FF FF FF FF 01 03 followed by "_". The all-tenants choice is the
// single number 99.
Params Expected(std::initializer_list<std::uint8_t> tenants) {
    Params p;
    p.fill('_');
    p[0] = p[1] = p[2] = p[3] = 0xFF;
    std::size_t i = 4;
    for (const std::uint8_t t : tenants) {
        p[i++] = t;
    }
    return p;
}

class ForcedStartDlgTest : public SessionFixture {
  protected:
    // The MDB folder is made before the terminal database is created in it. The three guard
    // destinations 01 to 03 are inserted before the dialog is created so that its grid lists them.
    // Mode 1, the cable, needs no dial number, and the hyphenated display ID is set for the
    // session.
    void SetUp() override {
        SessionFixture::SetUp();
        ui::test::TestApp();
        boxes_.Install();
        std::filesystem::create_directories(dir_ / "prog" / "MDB");
        ASSERT_EQ(TermDbCreator::CreateTermDb("AB123456"), TermDbCreator::kDone);
        ASSERT_EQ(CDbAccess::ConnectTermDb("AB123456"), 1);
        for (const char* number : {"01", "02", "03"}) {
            KEIBISAKI_REC rec;
            CKeibisakiTable().InitRecord(&rec);
            rec.TERM_ID = "AB123456";
            rec.KEIBISAKI_NO = number;
            rec.KEIBISAKI_RNAME = std::string("テナント") + number;
            ASSERT_EQ(CKeibisakiTable().InsertRecord(&rec), 1);
        }
        CurrentTermDisplayId = "AB-123456";
        CurrentTermName = "テスト端末";
        Settings.CommMode = 1;
        // The fixture's time scale is handed to the dialog before its window exists.
        dlg_.SetSessionTimeScale(scale_);
        ASSERT_TRUE(dlg_.Create(nullptr));
        dlg_.ShowWindow(true);
    }
    // Teardown runs in reverse order: the window, the modal hook, the database connection, then
    // the fixture.
    void TearDown() override {
        dlg_.DestroyWindow();
        ui::test::ModalHook::Clear();
        CDbAccess::DisconnectTermDb();
        SessionFixture::TearDown();
    }
    // The tenant grid is looked up by its ID.
    ui::CSpreadSheet& Grid() {
        return *dynamic_cast<ui::CSpreadSheet*>(dlg_.GetDlgItem(CForcedStartDlg::IDC_GRID));
    }
    // Index -1 leaves nothing selected, 0 is the blank item " ", 1 is forced start and 2 is forced
    // release.
    void Choose(int index) {
        dynamic_cast<ui::ComboBox*>(dlg_.GetDlgItem(CForcedStartDlg::IDC_CONTROL))->SetCurSel(index);
    }
    void SelectTenants() {
        // Checks the tenant radio button within its group, then calls the handler directly, which
        // is what shows the grid.
        dlg_.CheckRadioButton(CForcedStartDlg::IDC_ALL_TENANTS, CForcedStartDlg::IDC_TENANT_SELECT,
                              CForcedStartDlg::IDC_TENANT_SELECT);
        dlg_.OnTenantSelect();
    }
    static std::string Log() { return OperationLogText(); }
    static std::string Field(const std::string& log, OpeLogLine::Slot slot) { return LogField(log, slot); }
    // While the session runs, the dialog must be disabled. The helper waits up to the 30000 limit
    // for the session to clear, then expects the dialog enabled again.
    void RunToEnd() {
        ASSERT_NE(dlg_.Session(), nullptr);
        EXPECT_FALSE(dlg_.IsWindowEnabled());
        ASSERT_TRUE(ui::test::RunUntil([&] { return dlg_.Session() == nullptr; }, 30000));
        EXPECT_TRUE(dlg_.IsWindowEnabled());
    }

    // Declared before dlg_, so the dialog is destroyed before the message box script.
    ui::test::MessageBoxScript boxes_;
    CForcedStartDlg dlg_;
};

TEST_F(ForcedStartDlgTest, ListsTheGuardDestinationsBehindAllTenants) {
    EXPECT_EQ(dlg_.GetWindowText(), "08:強制開始解除 (OLVARモード)");
    EXPECT_FALSE(ui::test::ReadControl(dlg_, CForcedStartDlg::IDC_GRID).visible);
    EXPECT_EQ(ui::test::ReadControl(dlg_, CForcedStartDlg::IDC_CONTROL).selected, -1);
    EXPECT_EQ(ui::test::ReadControl(dlg_, CForcedStartDlg::IDC_CONTROL).items,
              (std::vector<std::string>{" ", "強制開始", "強制解除"}));
    ASSERT_EQ(Grid().GetRowCount(), 3);
    // The grid is read as column then row, so this is the number column of row 3.
    EXPECT_EQ(Grid().GetCellText(1, 3), "03");
    SelectTenants();
    EXPECT_TRUE(ui::test::ReadControl(dlg_, CForcedStartDlg::IDC_GRID).visible);
    ui::test::SaveScreenshot(dlg_, (dir_ / "forced.png").string());
}

TEST_F(ForcedStartDlgTest, ParametersFromTheScreen) {
    // Column 2 holds the ticks, and rows 1 and 3 are ticked here. While all tenants is chosen, the
    // ticks are ignored.
    Grid().SetCellText(2, 1, "1");
    Grid().SetCellText(2, 3, "1");
    EXPECT_EQ(dlg_.BuildParams(), Expected({99})) << "all tenants, whatever the hidden grid holds";
    SelectTenants();
    EXPECT_EQ(dlg_.BuildParams(), Expected({1, 3}));
    Grid().SetCellText(2, 1, "0");
    Grid().SetCellText(2, 3, "0");
    // Once tenant select is chosen, no ticked row means no parameters.
    EXPECT_EQ(dlg_.BuildParams(), std::nullopt);
}

TEST_F(ForcedStartDlgTest, RefusesWithoutAChoiceOrATenant) {
    // Both no selection and the blank item are refused with the same message.
    for (const int choice : {-1, 0}) {
        Choose(choice);
        ui::test::PressKey(dlg_, ui::Key::F8);
    }
    // A valid choice with tenant select and no ticks is refused for lack of a tenant.
    Choose(1);
    SelectTenants();
    ui::test::PressKey(dlg_, ui::Key::F8);
    ASSERT_EQ(boxes_.Calls().size(), 3u);
    EXPECT_EQ(boxes_.Calls()[0].text, "制御内容を選択してください。");
    EXPECT_EQ(boxes_.Calls()[1].text, "制御内容を選択してください。");
    EXPECT_EQ(boxes_.Calls()[2].text, "テナントを選択してください。");
    EXPECT_EQ(boxes_.Calls()[2].caption, "強制開始解除確認");
    // None of the three refusals started a session or wrote a log line.
    EXPECT_EQ(dlg_.Session(), nullptr);
    EXPECT_TRUE(Log().empty());
}

TEST_F(ForcedStartDlgTest, ReleasesTheTickedTenantsAndLogsIt) {
    StartSim({}, false);
    Choose(2);
    SelectTenants();
    // Only row 2 is ticked, so the parameters carry tenant 2 alone.
    Grid().SetCellText(2, 2, "1");
    boxes_.Answer(ui::IDYES);
    ui::test::PressKey(dlg_, ui::Key::F8);
    ASSERT_EQ(boxes_.Calls().size(), 1u);
    EXPECT_EQ(boxes_.Calls()[0].text, "選択中の送信機の強制解除を行います。よろしいですか？");
    ASSERT_NE(dlg_.Session(), nullptr);
    EXPECT_EQ(dlg_.Session()->CommJob.ForcedParams, Expected({2}));
    RunToEnd();
    // The simulator received SESK for a release and sent ANSE back.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"R SESK", "S ANSE"}));
    const std::string log = Log();
    ASSERT_EQ(log.size(), OpeLogLine::kLineBytes);
    EXPECT_EQ(Field(log, OpeLogLine::kDetail), "強制解除");
    EXPECT_EQ(Field(log, OpeLogLine::kResult), "正常");
}

TEST_F(ForcedStartDlgTest, ASilentTerminalIsShownAsAnErrorAndLoggedFailed) {
    // The simulator stays silent on SETK. Choice 1 with the default all tenants sends forced
    // start.
    StartSim({"--fault", "answer:SETK=SILENT"}, false);
    Choose(1);
    ErrorShown shown;
    // Installed before F8 so that the error dialog during the session is captured.
    CatchErrorDialog(shown);
    boxes_.Answer(ui::IDYES);
    ui::test::PressKey(dlg_, ui::Key::F8);
    RunToEnd();
    EXPECT_EQ(shown.message, "強制開始/解除に失敗しました。");
    const std::string log = Log();
    ASSERT_EQ(log.size(), OpeLogLine::kLineBytes);
    EXPECT_EQ(Field(log, OpeLogLine::kDetail), "強制開始");
    // The failed run still writes one line, whose detail is the chosen control.
    EXPECT_EQ(Field(log, OpeLogLine::kResult), "異常");
}

// A remote command needs a dial number a modem may be sent; anything else is refused before a session exists,
// and the dialog closes.
struct DialCase {
    // The TELNO stored in the terminal's basic record.
    const char* telno;
    // The refusal text expected for that number.
    const char* message;
};

class ForcedStartDialTest : public ForcedStartDlgTest, public ::testing::WithParamInterface<DialCase> {};

TEST_P(ForcedStartDialTest, RefusedBeforeAnySession) {
    KIHON_REC kihon;
    CKihonTable().InitRecord(&kihon);
    kihon.TERM_ID = "AB123456";
    kihon.TELNO = GetParam().telno;
    ASSERT_EQ(CKihonTable().WriteRecord(&kihon), 1);
    // Switching to the modem after the dialog exists makes F8 look up the dial number.
    Settings.CommMode = 0;
    Choose(1);
    ui::test::PressKey(dlg_, ui::Key::F8);
    ASSERT_EQ(boxes_.Calls().size(), 1u);
    EXPECT_EQ(boxes_.Calls()[0].text, GetParam().message);
    // The refusal box uses the generic error caption, not the confirmation caption.
    EXPECT_EQ(boxes_.Calls()[0].caption, "エラー");
    EXPECT_EQ(dlg_.Session(), nullptr);
    EXPECT_TRUE(dlg_.IsEnded());
    EXPECT_TRUE(Log().empty());
}

// An empty or all-"_" number counts as unset. A number with control sequences after the digits is
// refused as invalid.
INSTANTIATE_TEST_SUITE_P(Cases, ForcedStartDialTest,
                         ::testing::Values(DialCase{"", "接続回線番号が設定されていません。"},
                                           DialCase{"__________", "接続回線番号が設定されていません。"},
                                           DialCase{"0312345678;ATH0", "接続回線番号が正しくありません。"},
                                           DialCase{"03-1234-5678\r+++",
                                                    "接続回線番号が正しくありません。"}));

}  // namespace
