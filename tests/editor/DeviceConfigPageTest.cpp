// The device configuration page: load, edit, save, the refusals, the failed save and the mode change.
#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "EditorFixture.h"
#include "core/ControlIds.h"
#include "core/OperationLog.h"
#include "db/DbPaths.h"
#include "db/tables/CCameraDevInfoTable.h"
#include "db/tables/GuardDestCache.h"
#include "editor/CDeviceConfigPage.h"
#include "editor/EditorPages.h"
#include "platform/text/Text.h"
#include "platform/ui/CSpreadSheet.h"
#include "platform/ui/ComboBox.h"

namespace {

using P = CDeviceConfigPage;

// Every test starts from a terminal in mode 0 with two guard destinations, on tenants 0001 and
// 0002, several device flags and one camera channel, so that each test changes only what it
// checks.
class DeviceConfigPageTest : public EditorFixture {
  public:
    using EditorFixture::MakeTerminal;

  protected:
    void SetUp() override {
        EditorFixture::SetUp();
        for (const auto& [no, tenant] : {std::pair{"01", "0001"}, std::pair{"02", "0002"}})
            AddGuard(no, tenant);
        // This sets two input devices, one card reader and two displays, plus image device 2 of
        // kind 1, which the camera grid shows in its second row.
        Exec(
            "UPDATE M_TERMCONSTRUCT SET TERM_UMU = 1, INDEVICE1_UMU = 1, INDEVICE3_UMU = 1, "
            "CARDREADER2_UMU = 1, DSPDEVICE1_UMU = 1, DSPDEVICE2_UMU = 1, IMGDEVICE2_UMU = 1, "
            "IMGDEVICE2_KIND = 1");
        CAMERA_DEVINFO_REC cam;
        cam.TERM_ID = kTerm;
        // Slot 1, channel 0 is stored as column CAM02CH01 and shown in camera grid cell (2, 2).
        cam.CAM[1].CH[0] = "02";
        ASSERT_EQ(CCameraDevInfoTable().WriteRecord(&cam), 1);
    }

  public:
    // This is public so that the refusal cases' arrange lambdas can add guards through the fixture
    // reference they receive.
    void AddGuard(const std::string& no, const std::string& tenant) {
        KEIBISAKI_REC rec;
        CKeibisakiTable().InitRecord(&rec);
        rec.TERM_ID = kTerm;
        rec.KEIBISAKI_NO = no;
        rec.KEIBISAKI_NAME = "棟" + no;
        rec.TENANTO_ID = tenant;
        ASSERT_EQ(CKeibisakiTable().WriteRecord(&rec), 1);
    }

  protected:
    // Fails the test if another page is open; the dynamic_cast to a reference then throws rather
    // than returning a wrong page.
    static P& Page(CRegEditorDlg& dlg) {
        EXPECT_EQ(dlg.CurrentPageNumber(), page::DeviceConfig);
        return dynamic_cast<P&>(*dlg.CurrentPage());
    }
    static ui::CSpreadSheet& Grid(P& page, int id) {
        return *dynamic_cast<ui::CSpreadSheet*>(page.GetDlgItem(id));
    }
    static ui::ComboBox& Combo(P& page, int id) { return *dynamic_cast<ui::ComboBox*>(page.GetDlgItem(id)); }
    // Edits as the operator: the change notification marks the page.
    static void SetName(P& page, const std::string& name) {
        page.SetDlgItemText(P::IDC_NAME, name);
        page.OnCommand(P::IDC_NAME, ui::Notify::Change);
    }
    // The selection change is sent after setting the index, as an operator's pick would send it,
    // so the page reacts and marks itself modified.
    static void Choose(P& page, int id, int index) {
        Combo(page, id).SetCurSel(index);
        page.OnCommand(id, ui::Notify::SelChange);
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const auto& c : script_.Calls())
            out.push_back(c.text);
        return out;
    }
    std::string TermInfo(const std::string& column) {
        const sql::Recordset rs(*SystemConn, "SELECT " + column + " FROM M_TERMINFO WHERE TERM_ID = ?",
                                {kTerm});
        return rs.RecordCount() == 0 ? "<none>" : rs.Field(0).value_or("<NULL>");
    }
    // A log file that does not exist yet counts as 0 lines, because getline fails at once on an
    // unopened stream.
    std::size_t LogLines() const {
        std::ifstream in(OperationLogPath());
        std::size_t n = 0;
        for (std::string line; std::getline(in, line);)
            ++n;
        return n;
    }
    std::string LastLogLine() const {
        std::ifstream in(OperationLogPath());
        std::string last;
        for (std::string line; std::getline(in, line);)
            last = line;
        // The log is stored in CP932; converting it lets the test search for the UTF-8 literals it
        // uses.
        return text::FromCp932(last);
    }
};

TEST_F(DeviceConfigPageTest, ShowsTheTerminalItsCountsAndCameras) {
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Page(dlg);
        EXPECT_EQ(page.GetDlgItemText(P::IDC_DISPLAY_ID), "AB-123456");
        EXPECT_EQ(page.GetDlgItemText(P::IDC_NAME), "本社ビル");
        EXPECT_EQ(page.GetDlgItemText(P::IDC_TENANT), "0001");
        EXPECT_EQ(Combo(page, P::IDC_MODE).GetCurSel(), 0);
        // Index 2 matches the two display flags set in SetUp.
        EXPECT_EQ(Combo(page, P::IDC_DISPLAYS).GetCurSel(), 2);
        ui::CSpreadSheet& devices = Grid(page, P::IDC_DEVICE_GRID);
        const std::vector<std::string> counts{"1", "2", "0", "1", "1"};
        for (int r = 1; r <= 5; ++r)
            EXPECT_EQ(devices.GetCellText(2, r), counts[static_cast<std::size_t>(r - 1)]) << r;
        ui::CSpreadSheet& cameras = Grid(page, P::IDC_CAMERA_GRID);
        EXPECT_EQ(cameras.GetCellText(1, 1), "");
        EXPECT_EQ(cameras.GetCellText(1, 2), "画像IP装置");
        EXPECT_EQ(cameras.GetCellText(2, 2), "02");
        EXPECT_FALSE(page.IsModified());
        // No output device is flagged, so the add-output command is below its limit.
        EXPECT_TRUE(ui::test::ReadControl(page, P::IDC_ADD_OUTPUT).enabled);
    });
}

TEST_F(DeviceConfigPageTest, SaveWritesEveryRowAndTheCurrentTerminal) {
    // A one-entry terminal list holding the current terminal lets the test check that the save
    // renames that entry too.
    AllocateTermLists();
    TermListEntries()[0] = CurrentTerminal;
    TermCount = 1;
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Page(dlg);
        SetName(page, "新本社ビル");
        // Five displays: after the save DSPDEVICE1 to 5 are set, so DSPDEVICE5 || DSPDEVICE6 reads
        // "10".
        Choose(page, P::IDC_DISPLAYS, 5);
        ui::CSpreadSheet& cameras = Grid(page, P::IDC_CAMERA_GRID);
        // Kind "IPアダプタ" with "01" in column 3 of row 1 is saved as IMGDEVICE1 "1" with kind "0",
        // and as CAM01CH02 = "01".
        cameras.SetCellText(1, 1, "IPアダプタ");
        cameras.SetCellText(3, 1, "01");
        script_.Answer(ui::IDYES);
        ui::test::PressKey(page, ui::Key::F2);
        EXPECT_FALSE(page.IsModified());
        // The tree node is renamed after F2 returns, so the test waits for it before checking.
        ui::test::RunUntil([&] { return dlg.Tree().GetItemText(dlg.TermNode) == "新本社ビル"; });
        EXPECT_EQ(dlg.Tree().GetItemText(dlg.TermNode), "新本社ビル");
    });
    EXPECT_EQ(Texts(), std::vector<std::string>{"更新します。よろしいですか？"});
    EXPECT_EQ(CurrentTerminal.TERM_NAME, "新本社ビル");
    EXPECT_EQ(CurrentTermName, "新本社ビル");
    EXPECT_EQ(TermInfo("TERM_NAME"), "新本社ビル");
    EXPECT_EQ(TermInfo("LAST_UPDATE1").size(), 14u);
    EXPECT_EQ(TermListEntries()[0].TERM_NAME, "新本社ビル");
    EXPECT_EQ(Text("SELECT BUKKEN_NAME FROM M_KIHON WHERE TERM_ID = ?"), "新本社ビル");
    EXPECT_EQ(Text("SELECT DSPDEVICE5_UMU || DSPDEVICE6_UMU FROM M_TERMCONSTRUCT WHERE TERM_ID = ?"), "10");
    EXPECT_EQ(Text("SELECT IMGDEVICE1_UMU || IMGDEVICE1_KIND FROM M_TERMCONSTRUCT WHERE TERM_ID = ?"), "10");
    EXPECT_EQ(Text("SELECT CAM01CH02 FROM M_CAMERA_DEVINFO WHERE TERM_ID = ?"), "01");
    // Tenant 0001 already has guard 01, so the save adds no guard destination of its own.
    EXPECT_EQ(Text("SELECT COUNT(*) FROM M_KEIBISAKI WHERE TERM_ID = ?"), "2") << "the own tenant has one";
    EXPECT_NE(LastLogLine().find("機器構成更新"), std::string::npos);
    FreeTermLists();
}

// A read stores channel 0 of the cameras the terminal has not as "00": those cells show blank, so that a row
// without a device is not refused, and the save goes through.
TEST_F(DeviceConfigPageTest, CamerasAReadLeftAtZeroShowBlankAndTheSaveGoesThrough) {
    // This builds the SET list for all 16 CAMddCHdd columns: "00" everywhere except CAM02CH01,
    // which keeps "02".
    std::string zeros;
    for (int d = 1; d <= 4; ++d)
        for (int c = 1; c <= 4; ++c)
            zeros += text::StrPrintf("%sCAM%02dCH%02d = '%s'", zeros.empty() ? "" : ", ", d, c,
                                     d == 2 && c == 1 ? "02" : "00");
    Exec("UPDATE M_CAMERA_DEVINFO SET " + zeros);
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Page(dlg);
        ui::CSpreadSheet& cameras = Grid(page, P::IDC_CAMERA_GRID);
        EXPECT_EQ(cameras.GetCellText(2, 1), "");
        EXPECT_EQ(cameras.GetCellText(2, 2), "02");
        EXPECT_EQ(cameras.GetCellText(3, 2), "");
        SetName(page, "読込後ビル");
        script_.Answer(ui::IDYES);
        ui::test::PressKey(page, ui::Key::F2);
        EXPECT_FALSE(page.IsModified());
    });
    EXPECT_EQ(Texts(), std::vector<std::string>{"更新します。よろしいですか？"});
    EXPECT_EQ(Text("SELECT BUKKEN_NAME FROM M_KIHON WHERE TERM_ID = ?"), "読込後ビル");
    // CAM01CH01, read as "00" and shown blank, is written back empty, so the concatenation reads
    // "02/".
    EXPECT_EQ(Text("SELECT CAM02CH01 || '/' || CAM01CH01 FROM M_CAMERA_DEVINFO WHERE TERM_ID = ?"), "02/");
}

// Display devices a read left at numbers 2 and 5 stay there when the operator saves the page with their count
// unchanged; a new count makes the first n the devices.
TEST_F(DeviceConfigPageTest, DisplayDevicesKeepTheirNumbersUnlessTheCountChanges) {
    // Display devices 2 and 5 are flagged, so the combo still shows a count of 2.
    Exec("UPDATE M_TERMCONSTRUCT SET DSPDEVICE1_UMU = 0, DSPDEVICE5_UMU = 1");
    const std::string flags =
        "SELECT DSPDEVICE1_UMU || DSPDEVICE2_UMU || DSPDEVICE3_UMU || DSPDEVICE4_UMU || DSPDEVICE5_UMU "
        "FROM M_TERMCONSTRUCT WHERE TERM_ID = ?";
    // A count of -1 leaves the combo untouched and the flags stay at "01001"; a count of 3
    // rewrites them as the first three, "11100".
    for (const auto& [countCase, expected] : {std::pair{-1, "01001"}, std::pair{3, "11100"}}) {
        const int count = countCase;  // a structured binding cannot be captured by every compiler
        RunEditor([&](CRegEditorDlg& dlg) {
            P& page = Page(dlg);
            EXPECT_EQ(Combo(page, P::IDC_DISPLAYS).GetCurSel(), 2);
            SetName(page, "表示器" + std::to_string(count));
            if (count >= 0)
                Choose(page, P::IDC_DISPLAYS, count);
            script_.Answer(ui::IDYES);
            ui::test::PressKey(page, ui::Key::F2);
            EXPECT_FALSE(page.IsModified());
        });
        EXPECT_EQ(Text(flags), expected) << count;
    }
}

// A tenant without a guard destination gets one with the save, after the question, in the same transaction.
TEST_F(DeviceConfigPageTest, OwnGuardDestinationIsMadeOnlyWithASave) {
    // Moving guard 01 to tenant 0009 leaves tenant 0001, the terminal's own, with no guard
    // destination.
    Exec("UPDATE M_KEIBISAKI SET TENANTO_ID = '0009' WHERE KEIBISAKI_NO = '01'");
    const std::string longName = "Aとても長い名前の本社ビルディング東館";  // 37 bytes
    // The first run is declined with No and writes nothing, so only the second run adds guard 03.
    // That is why the count goes from 2 to 3, not 4.
    for (const int answer : {ui::IDNO, ui::IDYES}) {
        RunEditor([&](CRegEditorDlg& dlg) {
            P& page = Page(dlg);
            SetName(page, longName);
            script_.Answer(answer);
            ui::test::PressKey(page, ui::Key::F2);
            EXPECT_EQ(page.IsModified(), answer == ui::IDNO);
        });
    }
    EXPECT_EQ(Text("SELECT COUNT(*) FROM M_KEIBISAKI WHERE TERM_ID = ?"), "3");
    EXPECT_EQ(Text("SELECT TENANTO_ID || '/' || KEIBISAKI_NAME || '/' || KEIBISAKI_RNAME FROM M_KEIBISAKI "
                   "WHERE TERM_ID = ? AND KEIBISAKI_NO = '03'"),
              "0001/" + longName + "/Aとても長い名前の本社ビ");
}

TEST_F(DeviceConfigPageTest, RefusalsShowTheirBoxAndWriteNothing) {
    // Each case gives an optional arrangement, an edit, and the text of the first box the save
    // must show; the page must stay modified and neither database may take the edit.
    const struct {
        const char* name;
        std::function<void(DeviceConfigPageTest&)> arrange;
        std::function<void(P&)> edit;
        const char* box;
    } cases[] = {
        {"empty name", nullptr, [](P& p) { SetName(p, ""); }, "物件名称を入力してください。"},
        {"device without tenant", nullptr,
         [](P& p) {
             SetName(p, "x");
             Grid(p, P::IDC_CAMERA_GRID).SetCellText(2, 2, "");
         },
         "テナントを選択してください。"},
        {"camera without kind", nullptr,
         [](P& p) {
             SetName(p, "x");
             Grid(p, P::IDC_CAMERA_GRID).SetCellText(4, 3, "01");
         },
         "種別を選択してください。"},
        {"PD-2 for this ID", nullptr, [](P& p) { Choose(p, P::IDC_MODE, 1); },
         "この端末ＩＤでは PD-2ﾓｰﾄﾞ ZUR-2ﾓｰﾄﾞ を選択できません。"},
        {"guard limit of the small modes",
         [](DeviceConfigPageTest& t) {
             // This case is last because it replaces the current terminal with a mode 2 one with
             // five guards, which every case after it would otherwise run against.
             t.MakeTerminal(2);
             for (const char* no : {"01", "02", "03", "04", "05"})
                 t.AddGuard(no, std::string("T0") + no);
         },
         [](P& p) { SetName(p, "x"); }, "警備先登録件数が最大(5)に達しています"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Box calls add up across the cases, so each case checks the first box shown after its own
        // starting index.
        const std::size_t first = script_.Calls().size();
        if (c.arrange)
            c.arrange(*this);
        RunEditor([&](CRegEditorDlg& dlg) {
            P& page = Page(dlg);
            c.edit(page);
            script_.Answer(ui::IDYES);
            ui::test::PressKey(page, ui::Key::F2);
            EXPECT_TRUE(page.IsModified());
        });
        ASSERT_GT(script_.Calls().size(), first);
        EXPECT_EQ(script_.Calls()[first].text, c.box);
        EXPECT_EQ(TermInfo("TERM_NAME"), "本社ビル");
        EXPECT_NE(Text("SELECT BUKKEN_NAME FROM M_KIHON WHERE TERM_ID = ?"), "x");
    }
}

// A write that fails takes every row of the save back: none stays for the next save to trip over.
TEST_F(DeviceConfigPageTest, FailedWriteKeepsEveryRowAndThePage) {
    Exec("UPDATE M_KEIBISAKI SET TENANTO_ID = '0009' WHERE KEIBISAKI_NO = '01'");
    // The trigger lives on the management connection and aborts every update of M_TERMINFO, so the
    // save fails after it has written to the terminal's tables.
    SystemConn->Execute(
        "CREATE TEMP TRIGGER fail_terminfo BEFORE UPDATE ON M_TERMINFO BEGIN SELECT RAISE(ABORT, "
        "'injected'); "
        "END");
    // The failure must add exactly one log line, and that line must contain "異常".
    const std::size_t before = LogLines();
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Page(dlg);
        SetName(page, "新本社ビル");
        Choose(page, P::IDC_DISPLAYS, 5);
        script_.Answer(ui::IDYES);
        ui::test::PressKey(page, ui::Key::F2);
        EXPECT_TRUE(page.IsModified());
    });
    EXPECT_EQ(Texts(), (std::vector<std::string>{"更新します。よろしいですか？",
                                                 "送信機情報テーブルの更新に失敗しました。"}));
    EXPECT_EQ(CurrentTerminal.TERM_NAME, "本社ビル");
    EXPECT_EQ(TermInfo("TERM_NAME"), "本社ビル");
    EXPECT_NE(Text("SELECT BUKKEN_NAME FROM M_KIHON WHERE TERM_ID = ?"), "新本社ビル");
    // DSPDEVICE5 stays 0 and the guard count stays 2 even though tenant 0001 had none, so the
    // display change and the new guard were both undone.
    EXPECT_EQ(Text("SELECT DSPDEVICE5_UMU FROM M_TERMCONSTRUCT WHERE TERM_ID = ?"), "0");
    EXPECT_EQ(Text("SELECT COUNT(*) FROM M_KEIBISAKI WHERE TERM_ID = ?"), "2");
    EXPECT_EQ(LogLines(), before + 1);
    EXPECT_NE(LastLogLine().find("異常"), std::string::npos);
}

// Going from mode 0 to 2 asks first. No keeps the edits and the mode; Yes rebuilds the editor,
// sets mode 2 in memory, in the settings and in M_TERMINFO, and leaves one guard destination.
TEST_F(DeviceConfigPageTest, ModeChangeBetweenGroupsAsksAndTheEditorRebuilds) {
    for (const int answer : {ui::IDNO, ui::IDYES}) {
        const std::size_t first = script_.Calls().size();
        RunEditor([&](CRegEditorDlg& dlg) {
            P& page = Page(dlg);
            Choose(page, P::IDC_MODE, 2);
            script_.Answer(answer);
            ui::test::PressKey(page, ui::Key::F2);
            if (answer == ui::IDNO) {
                EXPECT_TRUE(page.IsModified()) << "a declined change keeps the edits";
                EXPECT_EQ(CurrentTerminal.TUHO_MODE, 0);
                return;
            }
            // This is checked right after F2, before the rebuild has run.
            EXPECT_EQ(CurrentTerminal.TUHO_MODE, 0) << "the mode changes only once the rebuild has worked";
            ui::test::RunUntil([&] { return dlg.ScheduleNode != 0; });
            EXPECT_NE(dlg.ScheduleNode, 0u);
            EXPECT_EQ(Combo(Page(dlg), P::IDC_MODE).GetCurSel(), 2);
            // In mode 2 the add-output command is disabled on the rebuilt page.
            EXPECT_FALSE(ui::test::ReadControl(Page(dlg), P::IDC_ADD_OUTPUT).enabled);
        });
        ASSERT_GT(script_.Calls().size(), first);
        EXPECT_EQ(script_.Calls()[first].text,
                  "通報動作モードを変更するとデータの初期化が行われますが、よろしいですか？");
    }
    EXPECT_EQ(CurrentTerminal.TUHO_MODE, 2);
    EXPECT_EQ(Settings.PcMode, 2);
    EXPECT_EQ(TermInfo("TUHO_MODE"), "2");
    EXPECT_EQ(Text("SELECT COUNT(*) FROM M_KEIBISAKI WHERE TERM_ID = ?"), "1");
}

TEST_F(DeviceConfigPageTest, AddCommandsStopAtTheirLimit) {
    // All ten output devices are flagged, so the add-output command starts disabled.
    Exec(
        "UPDATE M_TERMCONSTRUCT SET OUTDEVICE1_UMU = 1, OUTDEVICE2_UMU = 1, OUTDEVICE3_UMU = 1, "
        "OUTDEVICE4_UMU = 1, OUTDEVICE5_UMU = 1, OUTDEVICE6_UMU = 1, OUTDEVICE7_UMU = 1, OUTDEVICE8_UMU = 1, "
        "OUTDEVICE9_UMU = 1, OUTDEVICE10_UMU = 1");
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Page(dlg);
        EXPECT_FALSE(ui::test::ReadControl(page, P::IDC_ADD_OUTPUT).enabled);
        // Sending the command straight to the page still shows the limit box, so the check does
        // not rest on the disabled control alone.
        page.OnCommand(P::IDC_ADD_OUTPUT, ui::Notify::Clicked);
        ASSERT_EQ(script_.Calls().size(), 1u);
        EXPECT_EQ(script_.Calls()[0].text, "出力装置登録件数が最大(10)に達しています。");
        // Add-input is below its limit, so it opens a new input device, numbered 00, in the tree.
        page.OnCommand(P::IDC_ADD_INPUT, ui::Notify::Clicked);
        ui::test::RunUntil([&] { return dlg.CurrentPageNumber() != page::DeviceConfig; });
        EXPECT_EQ(dlg.Tree().GetItemText(dlg.Tree().GetSelectedItem()), "00 新規入力装置");
    });
}

TEST_F(DeviceConfigPageTest, ViewOnlyUserSeesEverythingLocked) {
    // Authority 0 locks every editing control and Save, leaves Print enabled, and locks the camera
    // cells.
    CurrentUser.USER_KENGEN = 0;
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Page(dlg);
        for (const int id : {int{P::IDC_DISPLAY_ID}, int{P::IDC_NAME}, int{P::IDC_TENANT}, int{P::IDC_MODE},
                             int{P::IDC_DISPLAYS}, ids::IDC_SAVE, int{P::IDC_ADD_GUARD},
                             int{P::IDC_ADD_INPUT}, int{P::IDC_ADD_OUTPUT}, int{P::IDC_ADD_CTRL}})
            EXPECT_FALSE(ui::test::ReadControl(page, id).enabled) << id;
        EXPECT_TRUE(ui::test::ReadControl(page, ids::IDC_PRINT).enabled);
        EXPECT_TRUE(Grid(page, P::IDC_CAMERA_GRID).IsCellLocked(5, 1));
    });
}

}  // namespace

namespace {

// Mode 0 to mode 1 on an ISDN line: the user-to-user method of destination A is not offered in mode 1 and
// goes back to the modem, with one warning; the packet method of destination B stays.
TEST_F(DeviceConfigPageTest, AModeChangeResetsTheMethodsTheNewModeDoesNotOfferAndWarnsOnce) {
    // The terminal database is disconnected and deleted first, so that MakeTerminal(3) builds a
    // fresh one with only its default rows.
    CDbAccess::DisconnectTermDb();
    std::filesystem::remove(*DbPaths::TermDbPath(kTerm));
    MakeTerminal(3);
    // LINE_KIND 0 with method 5 on destination A and 9 on destination B; after the change A is
    // back to 0 and B keeps 9, so the result reads "09".
    Exec("UPDATE M_KIHON SET LINE_KIND = 0, TUHOSAKI_COMMFORM_A = 5, TUHOSAKI_COMMFORM_B = 9");
    RunEditor([&](CRegEditorDlg& dlg) {
        P& page = Page(dlg);
        Choose(page, P::IDC_MODE, 2);
        // Three Yes answers are queued, enough for every question the mode change may ask.
        for (int i = 0; i < 3; ++i)
            script_.Answer(ui::IDYES);
        ui::test::PressKey(page, ui::Key::F2);
    });
    const std::string warning =
        "モードに合わない通信方式が選択されていました。\n通信方式を初期値に戻しましたので、再度設定してくださ"
        "い。";
    const std::vector<std::string> texts = Texts();
    // The warning must appear once even though two destinations are checked.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), warning), 1) << testing::PrintToString(texts);
    EXPECT_EQ(TermInfo("TUHO_MODE"), "2");
    EXPECT_EQ(Text("SELECT TUHOSAKI_COMMFORM_A || TUHOSAKI_COMMFORM_B FROM M_KIHON WHERE TERM_ID = ?"), "09");
}

}  // namespace
