/*
 * Runs the login screen: a user ID field, a password field and a connection-form combo box, with
 * Enter moving through them. OnOK checks the input in CheckLogin, which tests the administrator
 * account held in Settings before the user table. On success it stores the user in CurrentUser,
 * records the chosen form in Settings.CommMode and writes a login entry to the operation log. A
 * stored password that is not yet a hash is replaced by its hash after a successful check. Cancel
 * sets m_bCancelled so the caller can tell an abandoned login from an accepted one.
 */
#include "app/CLoginDlg.h"

#include "app/CUserTable.h"
#include "core/AppState.h"
#include "core/HelpPage.h"
#include "core/OperationLog.h"
#include "core/PasswordHash.h"
#include "db/TermList.h"
#include "platform/text/Text.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/MessageBox.h"

namespace {

ui::DialogTemplate LoginTemplate() {
    using ui::ControlKind;
    namespace st = ui::style;
    ui::DialogTemplate t;
    t.id = 130;
    t.cx = 215;
    t.cy = 139;
    t.font = ui::FontDesc{"ＭＳ ゴシック", 10};
    t.controls = {
        {131, ControlKind::Picture, "", 0, 0, 215, 40, 0},
        {-1, ControlKind::Label, "ユーザＩＤ", 20, 52, 60, 12, st::CenterV},
        {CLoginDlg::IDC_USER_ID, ControlKind::Edit, "", 85, 50, 110, 14, 0},
        {-1, ControlKind::Label, "パスワード", 20, 70, 60, 12, st::CenterV},
        {CLoginDlg::IDC_PASSWORD, ControlKind::Edit, "", 85, 68, 110, 14, st::Password},
        {-1, ControlKind::Label, "接続形態", 20, 88, 60, 12, st::CenterV},
        {CLoginDlg::IDC_COMM_FORM, ControlKind::ComboBox, "", 85, 86, 110, 60, 0},
        {ui::IDOK, ControlKind::Button, "F1:OK", 10, 115, 60, 16, st::Default},
        {CLoginDlg::IDC_HELP, ControlKind::Button, "F12:ﾍﾙﾌﾟ", 78, 115, 60, 16, 0},
        {ui::IDCANCEL, ControlKind::Button, "ESC:ｷｬﾝｾﾙ", 146, 115, 60, 16, 0},
    };
    return t;
}

// Used both for the combo items and for the log detail, so the logged form reads the same as the
// list item.
constexpr const char* kRemote = "リモート";
constexpr const char* kLocal = "ローカル";

}  // namespace

CLoginDlg::CLoginDlg(ui::Window* parent) : ui::Dialog(LoginTemplate(), parent) {
    MapCommand(IDC_HELP, ui::Notify::Clicked, [this] { OnHelp(); });
    SetKeys({{ui::Key::Escape, ui::IDCANCEL}, {ui::Key::F1, ui::IDOK}, {ui::Key::F12, IDC_HELP}});
}

bool CLoginDlg::OnInitDialog() {
    SetWindowText(text::StrPrintf("%02d:ログイン", kScreen));
    m_bCancelled = 0;
    // The fields are limited to the USER_REC name and password sizes.
    userId_->SetLimitText(static_cast<int>(USER_REC::kNameBytes));
    password_->SetLimitText(static_cast<int>(USER_REC::kPassBytes));
    auto& form = *form_;
    form.AddString(kRemote);
    form.AddString(kLocal);
    // Any CommMode other than 0 selects index 1 (ローカル), so a stray stored value such as 5 is shown
    // as ローカル.
    form.SetCurSel(Settings.CommMode == 0 ? 0 : 1);
    GotoDlgCtrl(IDC_USER_ID);
    return true;
}

// The administrator is checked only against Settings.AdminPassword, never against the user table.
// On success `out` gets AdminName and authority 1, and its other fields are left as the caller
// passed them.
int CLoginDlg::CheckAdministrator(const std::string& password, USER_REC& out) {
    if (!PasswordHash::Verify(Settings.AdminPassword, password)) {
        ui::MessageBox(this, "パスワードが違います。", "パスワード確認", ui::mb::Ok | ui::mb::IconWarning);
        return 0;
    }
    // The installed clear value is replaced by its hash once it has been used; the file takes it at exit.
    if (!PasswordHash::IsHash(Settings.AdminPassword)) {
        // An empty result from Make leaves the clear value in place, so the next administrator
        // login tries the replacement again.
        if (std::string hash = PasswordHash::Make(password); !hash.empty()) {
            Settings.AdminPassword = std::move(hash);
        }
    }
    out.USER_NAME = Settings.AdminName;
    out.USER_KENGEN = 1;
    return 1;
}

// Checks run in this order: empty user ID, empty password, administrator name, presence in the
// user table, then the password. Each refusal shows its own message and returns 0. A name equal to
// Settings.AdminName is never looked up in the table.
int CLoginDlg::CheckLogin(USER_REC& out) {
    const std::string userId = GetDlgItemText(IDC_USER_ID);
    const std::string password = GetDlgItemText(IDC_PASSWORD);
    if (userId.empty()) {
        ui::MessageBox(this, "ユーザが入力されていません", "ユーザ確認", ui::mb::Ok | ui::mb::IconWarning);
        return 0;
    }
    if (password.empty()) {
        ui::MessageBox(this, "パスワードが入力されていません", "ユーザ確認",
                       ui::mb::Ok | ui::mb::IconWarning);
        return 0;
    }
    if (userId == Settings.AdminName) {
        return CheckAdministrator(password, out);
    }
    CUserTable table;
    if (table.ReadRecord(userId, out) == 0) {
        ui::MessageBox(this, "ユーザが登録されていません", "ユーザ確認", ui::mb::Ok | ui::mb::IconWarning);
        return 0;
    }
    if (!PasswordHash::Verify(out.USER_PASS, password)) {
        // The record read for a wrong password is cleared, so the caller's `out` carries nothing
        // of that user.
        out = USER_REC{};
        ui::MessageBox(this, "パスワードが違います。", "パスワード確認", ui::mb::Ok | ui::mb::IconWarning);
        return 0;
    }
    // A password an older installation kept in the clear is stored as its hash from now on, in the row found
    // by the name as typed; only the password changes (the name typed may differ from the stored one in
    // letter case, the name read back has lost its outer blanks).
    if (!PasswordHash::IsHash(out.USER_PASS)) {
        // The new hash goes into `out` only when the row was actually written, so CurrentUser
        // matches what the table holds.
        if (std::string hash = PasswordHash::Make(password);
            !hash.empty() && table.WritePassword(userId, hash) == 1) {
            out.USER_PASS = std::move(hash);
        }
    }
    return 1;
}

void CLoginDlg::OnOK() {
    m_bCancelled = 0;
    USER_REC user;
    if (CheckLogin(user) == 0) {
        return;
    }
    CurrentUser = user;
    const int form = form_->GetCurSel();
    Settings.CommMode = static_cast<std::int16_t>(form);
    // With no current terminal (empty TERM_ID), PcMode is reset to 0.
    if (CurrentTerminal.TERM_ID.empty()) {
        Settings.PcMode = 0;
    }
    OpeLogEntry entry;
    entry.Kind = OpeLogin;
    // The middle field is always empty: user "abc" with form 0 gives "ﾕｰｻﾞ:abc//リモート".
    entry.Detail =
        text::StrPrintf("ﾕｰｻﾞ:%s/%s/%s", CurrentUser.USER_NAME.c_str(), "", form == 0 ? kRemote : kLocal);
    entry.Result = OpeResultOk;
    WriteOperationLog(&entry);
    EndDialog(ui::IDOK);
}

void CLoginDlg::OnCancel() {
    m_bCancelled = 1;
    EndDialog(ui::IDCANCEL);
}

void CLoginDlg::OnHelp() {
    OpenHelpPage(this, kScreen);
}

bool CLoginDlg::PreTranslateMessage(const ui::KeyMessage& message) {
    if (message.key != ui::Key::Enter) {
        return ui::Dialog::PreTranslateMessage(message);
    }
    // Enter walks the three fields in a ring (Shift+Enter backwards); on a button it presses the button.
    static constexpr int kRing[] = {IDC_USER_ID, IDC_PASSWORD, IDC_COMM_FORM};
    for (int i = 0; i < 3; ++i) {
        if (message.focusId == kRing[i]) {
            // Adding 2 modulo 3 steps backwards. From the password field (index 1), Shift+Enter
            // gives (1+2)%3 = 0, the user ID. From the user ID it gives 2, the combo box.
            GotoDlgCtrl(kRing[(i + (message.shift ? 2 : 1)) % 3]);
            return true;
        }
    }
    return ui::Dialog::PreTranslateMessage(message);
}
