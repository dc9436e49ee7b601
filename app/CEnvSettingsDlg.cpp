#include "app/CEnvSettingsDlg.h"

#include <unistd.h>

#include "app/DlgItem.h"
#include "app/FunctionKeys.h"
#include "core/AppState.h"
#include "core/ConfirmSaveChanges.h"
#include "core/HelpPage.h"
#include "core/OperationLog.h"
#include "platform/text/Text.h"
#include "platform/ui/Color.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Label.h"
#include "platform/ui/MessageBox.h"

namespace {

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

CEnvSettingsDlg::CEnvSettingsDlg(ui::Window* parent) : ui::Dialog(EnvSettingsTemplate(), parent) {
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
    SetWindowText(text::StrPrintf("%02d:環境設定", kScreen));
    SetDlgItemText(IDC_LOGIN_USER, CurrentUser.USER_NAME);
    changed_ = false;
    filled_ = false;
    FillControls();
    filled_ = true;
    DlgItem<ui::Edit>(*this, IDC_CMD1).SetImeMode(false);
    DlgItem<ui::Edit>(*this, IDC_CMD2).SetImeMode(false);
    DlgItem<ui::Label>(*this, IDC_CMD_NOTE).SetTextColor(ui::Bgr(255, 0, 0));
    return true;
}

// The lists hold their items in sorted order, which puts each at the index of its settings value.
void CEnvSettingsDlg::FillControls() {
    auto& form = DlgItem<ui::ComboBox>(*this, IDC_COMM_FORM);
    form.AddString("リモート");
    form.AddString("ローカル");
    form.SetCurSel(Settings.CommMode);
    auto& port = DlgItem<ui::ComboBox>(*this, IDC_PORT);
    for (int n = 1; n <= 9; ++n) {
        port.AddString(text::StrPrintf("COM%02d", n));
    }
    port.SetCurSel(Settings.PortNo - 1);
    auto& log = DlgItem<ui::ComboBox>(*this, IDC_LOG);
    log.AddString("作成しない");
    log.AddString("作成する");
    log.SetCurSel(Settings.Log);
    auto& cmd1 = DlgItem<ui::Edit>(*this, IDC_CMD1);
    auto& cmd2 = DlgItem<ui::Edit>(*this, IDC_CMD2);
    cmd1.SetLimitText(kCommandChars);
    cmd2.SetLimitText(kCommandChars);
    cmd1.SetWindowText(Settings.Cmd01);
    cmd2.SetWindowText(Settings.Cmd02);
    auto& reader = DlgItem<ui::ComboBox>(*this, IDC_CARD_READER);
    reader.InsertString(0, "なし");
    reader.InsertString(1, "あり");
    reader.SetCurSel(Settings.CardReader);
}

void CEnvSettingsDlg::OnChange() {
    if (filled_) {
        changed_ = true;
    }
}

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
    copy.CommMode = static_cast<std::int16_t>(DlgItem<ui::ComboBox>(*this, IDC_COMM_FORM).GetCurSel());
    copy.PortNo = static_cast<std::int16_t>(DlgItem<ui::ComboBox>(*this, IDC_PORT).GetCurSel() + 1);
    copy.Log = static_cast<std::int16_t>(DlgItem<ui::ComboBox>(*this, IDC_LOG).GetCurSel());
    copy.Cmd01 = text::Cp932Truncate(cmd1, AppSettings::kCmdBytes);
    copy.Cmd02 = text::Cp932Truncate(cmd2, AppSettings::kCmdBytes);
    copy.CardReader = static_cast<std::int16_t>(DlgItem<ui::ComboBox>(*this, IDC_CARD_READER).GetCurSel());
    return 1;
}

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
    OpeLogEntry entry;
    entry.Kind = OpeEnvSettings;
    entry.Detail = "更新";
    entry.Result = OpeResultOk;
    entry.Operator = CurrentUser.USER_NAME;
    WriteOperationLog(&entry);
    return 1;
}

void CEnvSettingsDlg::OnSave() {
    if (changed_) {
        SaveEnvSettings(1);
    }
}

void CEnvSettingsDlg::OnCancel() {
    if (changed_) {
        const int answer = ConfirmSaveChanges(this);
        if (answer == ui::IDCANCEL || (answer == ui::IDYES && SaveEnvSettings(0) == 0)) {
            return;
        }
    }
    EndDialog(ui::IDCANCEL);
}

void CEnvSettingsDlg::OnDeleteLog() {
    if (ui::MessageBox(this, "ログを削除します。よろしいですか？", "確認",
                       ui::mb::YesNo | ui::mb::IconQuestion) != ui::IDYES) {
        return;
    }
    ::unlink((AppFolder + "COMM/COMM.LOG").c_str());
}

void CEnvSettingsDlg::OnHelp() {
    OpenHelpPage(this, kScreen);
}

bool CEnvSettingsDlg::PreTranslateMessage(const ui::KeyMessage& message) {
    if (RunFunctionKey(message, {{ui::Key::Escape, [this] { OnCancel(); }},
                                 {ui::Key::F2, [this] { OnSave(); }},
                                 {ui::Key::F4, [this] { OnDeleteLog(); }},
                                 {ui::Key::F12, [this] { OnHelp(); }}})) {
        return true;
    }
    if (message.key != ui::Key::Enter) {
        return ui::Dialog::PreTranslateMessage(message);
    }
    // Enter on a button runs that button's step and leaves the focus on it.
    const auto run = [&](void (CEnvSettingsDlg::*step)()) {
        const int id = message.focusId;
        (this->*step)();
        if (IsWindow() && !IsEnded()) {
            GotoDlgCtrl(id);
        }
        return true;
    };
    switch (message.focusId) {
        case IDC_SAVE:
            return run(&CEnvSettingsDlg::OnSave);
        case IDC_DELETE_LOG:
            return run(&CEnvSettingsDlg::OnDeleteLog);
        case IDC_HELP:
            return run(&CEnvSettingsDlg::OnHelp);
        case ui::IDCANCEL:
            return run(&CEnvSettingsDlg::OnCancel);
        default:
            return ui::Dialog::PreTranslateMessage(message);
    }
}
