/*
 * Runs the environment-settings screen, with combo boxes for the connection form, port, card
 * reader and log, two edit fields for modem commands, and buttons driven by function keys.
 * OnInitDialog fills the controls from the global Settings, and any selection or text change
 * afterwards sets changed_. Saving goes through SaveEnvSettings, which checks a copy of Settings
 * in CollectSettings, may ask for confirmation, then replaces Settings and logs the update. F2
 * does this only when changed_ is set. Cancel with pending changes first asks whether to save, and
 * F4 deletes the communication log file after a Yes.
 */
#include "app/CEnvSettingsDlg.h"

#include "core/AppState.h"
#include "core/ConfirmSaveChanges.h"
#include "core/HelpPage.h"
#include "core/OperationLog.h"
#include "platform/os/FileReplace.h"
#include "platform/text/Text.h"
#include "platform/ui/Color.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/FillGuard.h"
#include "platform/ui/Label.h"
#include "platform/ui/MessageBox.h"

namespace {

// This is the text limit of both command edit fields. CollectSettings then passes each command
// through Cp932Truncate with AppSettings::kCmdBytes.
constexpr int kCommandChars = 64;

ui::DialogTemplate EnvSettingsTemplate() {
    using D = CEnvSettingsDlg;
    using ui::ControlKind;
    namespace st = ui::style;
    ui::DialogTemplate t;
    t.id = 135;
    t.caption = "04:環境設定";
    t.cx = 355;
    t.cy = 265;
    t.font = ui::FontDesc{"ＭＳ ゴシック", 10};
    t.controls = {
        {-1, ControlKind::Label, "ログインユーザ", 190, 8, 60, 12, st::CenterV},
        {D::IDC_LOGIN_USER, ControlKind::Label, "", 252, 7, 95, 14, st::Sunken | st::CenterV},
        {-1, ControlKind::GroupBox, "通信設定", 8, 28, 339, 50, 0},
        {-1, ControlKind::Label, "接続形態", 20, 42, 70, 12, st::CenterV},
        {D::IDC_COMM_FORM, ControlKind::ComboBox, "", 95, 40, 90, 60, 0},
        {-1, ControlKind::Label, "接続ポート", 20, 58, 70, 12, st::CenterV},
        {D::IDC_PORT, ControlKind::ComboBox, "", 95, 56, 90, 100, 0},
        {-1, ControlKind::GroupBox, "モデム設定", 8, 84, 339, 66, 0},
        {-1, ControlKind::Label, "初期化コマンド", 20, 98, 70, 12, st::CenterV},
        {-1, ControlKind::Label, "(1)", 95, 98, 15, 12, st::CenterV},
        {D::IDC_CMD1, ControlKind::Edit, "", 112, 96, 225, 14, 0},
        {-1, ControlKind::Label, "(2)", 95, 114, 15, 12, st::CenterV},
        {D::IDC_CMD2, ControlKind::Edit, "", 112, 112, 225, 14, 0},
        {D::IDC_CMD_NOTE, ControlKind::Label, "初期化コマンドはATから入力してください", 112, 131, 225, 12,
         st::Transparent},
        {-1, ControlKind::GroupBox, "カードリーダ", 8, 156, 339, 30, 0},
        {-1, ControlKind::Label, "接続有無", 20, 168, 70, 12, st::CenterV},
        {D::IDC_CARD_READER, ControlKind::ComboBox, "", 95, 166, 90, 60, 0},
        {-1, ControlKind::GroupBox, "ログ", 8, 192, 339, 30, 0},
        {-1, ControlKind::Label, "ログ作成", 20, 204, 70, 12, st::CenterV},
        {D::IDC_LOG, ControlKind::ComboBox, "", 95, 202, 90, 60, 0},
        {D::IDC_SAVE, ControlKind::Button, "F2:保存", 8, 240, 70, 18, 0},
        {D::IDC_DELETE_LOG, ControlKind::Button, "F4:ﾛｸﾞ削除", 84, 240, 70, 18, 0},
        {D::IDC_HELP, ControlKind::Button, "F12:ﾍﾙﾌﾟ", 199, 240, 70, 18, 0},
        {ui::IDCANCEL, ControlKind::Button, "ESC:ｷｬﾝｾﾙ", 277, 240, 70, 18, 0},
        {ui::IDOK, ControlKind::Button, "", 0, 0, 1, 1, st::Default | st::Hidden | st::Disabled},
    };
    return t;
}

}  // namespace

// The operator is read from CurrentUser when the call runs, so an entry written at exit names
// whoever is logged in at that moment.
void WriteEnvSettingsLog(std::uint16_t result) {
    OpeLogEntry entry;
    entry.Kind = OpeEnvSettings;
    entry.Detail = "更新";
    entry.Result = result;
    entry.Operator = CurrentUser.USER_NAME;
    WriteOperationLog(&entry);
}

// Every selection change of the four combo boxes and every text change of the two command fields
// goes to OnChange, so changed_ records any edit made on the screen.
CEnvSettingsDlg::CEnvSettingsDlg(ui::Window* parent) : ui::Dialog(EnvSettingsTemplate(), parent) {
    // Enter on a button runs that button's step and leaves the focus on it.
    SetKeys({{ui::Key::Escape, ui::IDCANCEL},
             {ui::Key::F2, IDC_SAVE},
             {ui::Key::F4, IDC_DELETE_LOG},
             {ui::Key::F12, IDC_HELP},
             {ui::Key::Enter, ui::kFocusedButton, ui::key_flag::FocusButton}});
    MapCommand(IDC_SAVE, ui::Notify::Clicked, [this] { OnSave(); });
    MapCommand(IDC_DELETE_LOG, ui::Notify::Clicked, [this] { OnDeleteLog(); });
    MapCommand(IDC_HELP, ui::Notify::Clicked, [this] { OnHelp(); });
    for (const int id : {IDC_COMM_FORM, IDC_PORT, IDC_LOG, IDC_CARD_READER}) {
        MapCommand(id, ui::Notify::SelChange, [this] { OnChange(); });
    }
    for (const int id : {IDC_CMD1, IDC_CMD2}) {
        MapCommand(id, ui::Notify::Change, [this] { OnChange(); });
    }
}

bool CEnvSettingsDlg::OnInitDialog() {
    // The title carries the screen number zero-padded: kScreen 4 gives "04:環境設定".
    SetWindowText(text::StrPrintf("%02d:環境設定", kScreen));
    SetDlgItemText(IDC_LOGIN_USER, CurrentUser.USER_NAME);
    changed_ = false;
    FillControls();
    // The command fields get IME mode off, and the note below them is drawn in red.
    cmd1_->SetImeMode(false);
    cmd2_->SetImeMode(false);
    cmdNote_->SetTextColor(ui::Bgr(255, 0, 0));
    return true;
}

// The lists hold their items in sorted order, which puts each at the index of its settings value.
void CEnvSettingsDlg::FillControls() {
    const ui::FillGuard fill(*this);
    auto& form = *form_;
    form.AddString("リモート");
    form.AddString("ローカル");
    form.SetCurSel(Settings.CommMode);
    auto& port = *port_;
    for (int n = 1; n <= 9; ++n) {
        port.AddString(text::StrPrintf("COM%02d", n));
    }
    // Ports are listed as COM01 to COM09 at indexes 0 to 8, so PortNo 3 selects index 2 ("COM03").
    // CollectSettings adds the 1 back.
    port.SetCurSel(Settings.PortNo - 1);
    auto& log = *log_;
    log.AddString("作成しない");
    log.AddString("作成する");
    log.SetCurSel(Settings.Log);
    auto& cmd1 = *cmd1_;
    auto& cmd2 = *cmd2_;
    cmd1.SetLimitText(kCommandChars);
    cmd2.SetLimitText(kCommandChars);
    cmd1.SetWindowText(Settings.Cmd01);
    cmd2.SetWindowText(Settings.Cmd02);
    auto& reader = *reader_;
    // The reader list is filled by position, with なし at 0 and あり at 1, so CardReader 0 or 1 is
    // also its index.
    reader.InsertString(0, "なし");
    reader.InsertString(1, "あり");
    reader.SetCurSel(Settings.CardReader);
}

void CEnvSettingsDlg::OnChange() {
    changed_ = true;
}

// When a non-empty command does not begin with "AT", this returns 0 with `copy` untouched. The
// message lists each refused field, one per line. Otherwise it writes the six fields from the
// controls and returns 1. An empty command passes, and the test is case-sensitive, so "atz" is
// refused while "ATZ" passes.
int CEnvSettingsDlg::CollectSettings(AppSettings& copy) {
    const std::string cmd1 = GetDlgItemText(IDC_CMD1);
    const std::string cmd2 = GetDlgItemText(IDC_CMD2);
    std::string bad;
    if (!cmd1.empty() && !cmd1.starts_with("AT")) {
        bad += "初期化コマンド(01)\n";
    }
    if (!cmd2.empty() && !cmd2.starts_with("AT")) {
        bad += "初期化コマンド(02)\n";
    }
    if (!bad.empty()) {
        ui::MessageBox(this, "初期化コマンドを入力する際はATから入力してください\n\n" + bad, "確認",
                       ui::mb::Ok | ui::mb::IconError);
        return 0;
    }
    copy.CommMode = static_cast<std::int16_t>(form_->GetCurSel());
    copy.PortNo = static_cast<std::int16_t>(port_->GetCurSel() + 1);
    copy.Log = static_cast<std::int16_t>(log_->GetCurSel());
    copy.Cmd01 = text::Cp932Truncate(cmd1, AppSettings::kCmdBytes);
    copy.Cmd02 = text::Cp932Truncate(cmd2, AppSettings::kCmdBytes);
    copy.CardReader = static_cast<std::int16_t>(reader_->GetCurSel());
    return 1;
}

// Works on a copy, so Settings changes only after the input passes and, when ask is 1, after a
// Yes. Any other ask value saves without a question; the cancel path uses 0 after the user has
// already chosen to save. Only a success is logged. A refusal or a No returns 0 and leaves
// changed_ set.
int CEnvSettingsDlg::SaveEnvSettings(int ask) {
    AppSettings copy = Settings;
    if (CollectSettings(copy) == 0) {
        return 0;
    }
    if (ask == 1 && ui::MessageBox(this, "更新します。よろしいですか？", "更新",
                                   ui::mb::YesNo | ui::mb::IconQuestion) != ui::IDYES) {
        return 0;
    }
    Settings = copy;
    changed_ = false;
    WriteEnvSettingsLog(OpeResultOk);
    return 1;
}

void CEnvSettingsDlg::OnSave() {
    // With nothing changed, F2 does nothing and shows no message.
    if (changed_) {
        SaveEnvSettings(1);
    }
}

// With pending changes, the outcome depends on the answer. Cancel keeps the screen open. Yes saves
// without a second question and keeps the screen open if the commands are refused. Any other
// answer closes the screen without saving.
void CEnvSettingsDlg::OnCancel() {
    if (changed_) {
        const int answer = ConfirmSaveChanges(this);
        if (answer == ui::IDCANCEL || (answer == ui::IDYES && SaveEnvSettings(0) == 0)) {
            return;
        }
    }
    EndDialog(ui::IDCANCEL);
}

// Runs only after a Yes. It neither writes an operation-log entry nor changes changed_.
void CEnvSettingsDlg::OnDeleteLog() {
    if (ui::MessageBox(this, "ログを削除します。よろしいですか？", "確認",
                       ui::mb::YesNo | ui::mb::IconQuestion) != ui::IDYES) {
        return;
    }
    // A log this user may not write is not deleted; nothing is shown either way.
    os::RemoveFile(AppFolder + "COMM/COMM.LOG");
}

void CEnvSettingsDlg::OnHelp() {
    OpenHelpPage(this, kScreen);
}
