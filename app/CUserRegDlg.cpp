/*
 * Maintains the user accounts: a grid lists the accounts held in UserList, and the fields beside
 * it edit the highlighted account or a new one. LoadUserList reads the user table into UserList
 * and the grid, and ShowEntry copies one row into the fields. Any edit sets m_bModified, which
 * keeps the grid row in place and offers only save until SaveUser writes the record, reloads the
 * list and writes the operation log. OnNew sets m_bNewMode, which adds the duplicate-name and
 * capacity checks to CollectUser. New and cancel ask before dropping unsaved edits, and delete
 * refuses the logged-in user and the last account that may register.
 */
#include "app/CUserRegDlg.h"

#include "core/AppState.h"
#include "core/ConfirmSaveChanges.h"
#include "core/HelpPage.h"
#include "core/PasswordHash.h"
#include "platform/text/Text.h"
#include "platform/ui/CSpreadSheet.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/FillGuard.h"
#include "platform/ui/MessageBox.h"

namespace {

constexpr const char* kViewOnly = "参照可能";
constexpr const char* kMayRegister = "登録可能";
// The combo lists view-only at index 0 and may-register at index 1, so a combo index equals the
// stored USER_KENGEN; ShowEntry and CollectUser pass one straight to the other.
constexpr int kMayRegisterIndex = 1;

ui::DialogTemplate UserRegTemplate() {
    using D = CUserRegDlg;
    using ui::ControlKind;
    namespace st = ui::style;
    ui::DialogTemplate t;
    t.id = 133;
    t.caption = "05:ユーザ登録";
    t.cx = 467;
    t.cy = 238;
    t.font = ui::FontDesc{"ＭＳ ゴシック", 10};
    t.controls = {
        {-1, ControlKind::Label, "ログインユーザ", 300, 6, 60, 12, st::CenterV},
        {D::IDC_LOGIN_USER, ControlKind::Label, "", 362, 5, 98, 14, st::Sunken | st::CenterV},
        {-1, ControlKind::GroupBox, "ユーザ一覧", 7, 22, 215, 185, 0},
        {D::IDC_GRID, ControlKind::Grid, "", 13, 34, 203, 166, 0},
        {-1, ControlKind::GroupBox, "ユーザ詳細内容", 230, 22, 230, 185, 0},
        {-1, ControlKind::Label, "ユーザ名", 238, 42, 70, 12, st::CenterV},
        {D::IDC_NAME, ControlKind::Edit, "", 310, 40, 142, 14, 0},
        {-1, ControlKind::Label, "パスワード", 238, 66, 70, 12, st::CenterV},
        {D::IDC_PASSWORD, ControlKind::Edit, "", 310, 64, 100, 14, st::Password},
        {-1, ControlKind::Label, "パスワード確認", 238, 90, 70, 12, st::CenterV},
        {D::IDC_CONFIRM, ControlKind::Edit, "", 310, 88, 100, 14, st::Password},
        {-1, ControlKind::Label, "権限", 238, 114, 70, 12, st::CenterV},
        {D::IDC_AUTHORITY, ControlKind::ComboBox, "", 310, 112, 100, 60, 0},
        {D::IDC_SAVE, ControlKind::Button, "F2:保存", 7, 214, 65, 18, 0},
        {D::IDC_NEW, ControlKind::Button, "F3:新規", 77, 214, 65, 18, 0},
        {D::IDC_DELETE, ControlKind::Button, "F4:削除", 147, 214, 65, 18, 0},
        {D::IDC_HELP, ControlKind::Button, "F12:ﾍﾙﾌﾟ", 325, 214, 65, 18, 0},
        {ui::IDCANCEL, ControlKind::Button, "ESC:ｷｬﾝｾﾙ", 395, 214, 65, 18, st::Default},
        {ui::IDOK, ControlKind::Button, "Button2", 0, 0, 1, 1, st::Hidden | st::Disabled},
    };
    return t;
}

}  // namespace

CUserRegDlg::CUserRegDlg(ui::Window* parent) : ui::Dialog(UserRegTemplate(), parent) {
    using namespace ui::key_flag;
    // F2 to F4 act only while their button is enabled.
    SetKeys({{ui::Key::Escape, ui::IDCANCEL},
             {ui::Key::F2, IDC_SAVE, IfEnabled | Swallow},
             {ui::Key::F3, IDC_NEW, IfEnabled | Swallow},
             {ui::Key::F4, IDC_DELETE, IfEnabled | Swallow},
             {ui::Key::F12, IDC_HELP}});
    MapCommand(IDC_SAVE, ui::Notify::Clicked, [this] { OnSave(); });
    MapCommand(IDC_NEW, ui::Notify::Clicked, [this] { OnNew(); });
    MapCommand(IDC_DELETE, ui::Notify::Clicked, [this] { OnDelete(); });
    MapCommand(IDC_HELP, ui::Notify::Clicked, [this] { OnHelp(); });
    // Typing in any of the three fields, or picking another authority, counts as an unsaved
    // change.
    for (const int id : {IDC_NAME, IDC_PASSWORD, IDC_CONFIRM}) {
        MapCommand(id, ui::Notify::Change, [this] { OnChange(); });
    }
    MapCommand(IDC_AUTHORITY, ui::Notify::SelChange, [this] { OnChange(); });
    // The grid passes a cancel flag with each row change; OnGridRowChange sets it to hold the
    // current row while edits are unsaved.
    MapGridEvent(IDC_GRID, ui::GridEvent::RowChanged,
                 [this](ui::GridEventArgs& e) { OnGridRowChange(e.row, e.newRow, e.cancel); });
}

bool CUserRegDlg::OnInitDialog() {
    SetWindowText(text::StrPrintf("%02d:ユーザ登録", kScreen));
    SetDlgItemText(IDC_LOGIN_USER, CurrentUser.USER_NAME);
    m_bModified = 0;
    m_bNewMode = 0;
    const ui::FillGuard fill(*this);
    m_name->SetLimitText(static_cast<int>(USER_REC::kNameBytes));
    m_password->SetLimitText(static_cast<int>(USER_REC::kPassBytes));
    m_confirm->SetLimitText(static_cast<int>(USER_REC::kPassBytes));
    auto& authority = *m_authority;
    authority.InsertString(0, kViewOnly);
    authority.InsertString(1, kMayRegister);
    SetupGrid();
    LoadUserList("");
    // A failed table read has already ended the dialog, so nothing more is set up.
    if (IsEnded()) {
        return false;
    }
    // A listed account's name cannot be edited, because a save rewrites the record found by that
    // name; only OnNew opens the field for a fresh name.
    EnableDlgItem(IDC_NAME, false);
    EnableDlgItem(IDC_SAVE, false);
    GotoDlgCtrl(ui::IDCANCEL);
    return false;
}

// Row 0 and column 0 are headings: column 1 holds the name and column 2 the authority, and
// UserList[i - 1] is shown in row i.
void CUserRegDlg::SetupGrid() {
    auto& grid = *m_grid;
    grid.SetColumnCount(2);
    grid.SetRowCount(static_cast<int>(kUserListCapacity));
    grid.SetSelectMode(ui::CSpreadSheet::SelectMode::SingleRow);
    grid.SetSelectionColors(0xFF0000, 0xFFFFFF);
    grid.SelectColumn(-1);
    grid.SelectRow(-1);
    grid.SetLocked(true);
    grid.SetCellText(1, 0, "ユーザ名");
    grid.SetCellText(2, 0, "権限");
    grid.SetColumnWidth(1, 33);
    grid.SetColumnWidth(2, 10);
}

int CUserRegDlg::ActiveRow() const {
    return m_grid->GetActiveRow();
}

int CUserRegDlg::RowCount() const {
    return m_grid->GetRowCount();
}

void CUserRegDlg::EnableButtons(bool save, bool add, bool remove) {
    EnableDlgItem(IDC_SAVE, save);
    EnableDlgItem(IDC_NEW, add);
    EnableDlgItem(IDC_DELETE, remove);
}

// Rows outside 1..kUserListCapacity, such as 0 when nothing is active, show an empty record
// instead of reading past UserList.
void CUserRegDlg::ShowEntry(int row) {
    const ui::FillGuard fill(*this);
    const bool inList = row >= 1 && row <= static_cast<int>(kUserListCapacity);
    const USER_REC entry = inList ? UserList[static_cast<std::size_t>(row - 1)] : USER_REC{};
    SetDlgItemText(IDC_NAME, entry.USER_NAME);
    // The stored password is a hash: nothing of it is shown.
    SetDlgItemText(IDC_PASSWORD, "");
    SetDlgItemText(IDC_CONFIRM, "");
    m_authority->SetCurSel(entry.USER_KENGEN);
}

void CUserRegDlg::LoadUserList(const std::string& selectName) {
    // Clearing first leaves every slot after the n read ones with an empty name; CollectUser skips
    // such slots and OnNew reads an empty UserList[0] as "no accounts".
    UserList.fill(USER_REC{});
    // If selectName is not listed, row 1 is highlighted. For example, after "sato" is deleted, the
    // reload passes "sato", finds no match and shows the first account.
    int selected = 1;
    const int n = m_userTable.ReadAllRecords(UserList);
    if (n == -1) {
        ui::MessageBox(this, "ユーザ情報テーブルの読み込みに失敗しました。", "読込",
                       ui::mb::Ok | ui::mb::IconError);
        EndDialog(ui::IDCANCEL);
        return;
    }
    auto& grid = *m_grid;
    // The row count equals the number of listed accounts, which CollectUser uses for its capacity
    // check.
    grid.SetRowCount(n);
    for (int i = 1; i <= n; ++i) {
        const USER_REC& u = UserList[static_cast<std::size_t>(i - 1)];
        grid.SetCellText(1, i, u.USER_NAME);
        grid.SetCellText(2, i, u.USER_KENGEN == 1 ? kMayRegister : kViewOnly);
        if (u.USER_NAME == selectName) {
            selected = i;
        }
    }
    const bool listed = n > 0;
    if (listed) {
        grid.SetActiveCell(1, selected);
        ShowEntry(selected);
    } else {
        const ui::FillGuard fill(*this);
        m_authority->SetCurSel(kMayRegisterIndex);
    }
    // Without any listed account the first one is always saved as one that may register.
    for (const int id : {IDC_DELETE, IDC_PASSWORD, IDC_CONFIRM, IDC_AUTHORITY}) {
        EnableDlgItem(id, listed);
    }
}

void CUserRegDlg::OnChange() {
    // Only save is offered until the change is saved or dropped.
    EnableButtons(true, false, false);
    m_bModified = 1;
}

void CUserRegDlg::OnGridRowChange(int /*row*/, int newRow, bool& keep) {
    // The operator's input stays in the fields and the grid keeps its row; otherwise the new row's
    // record is shown.
    if (m_bModified == 1) {
        keep = true;
        return;
    }
    ShowEntry(newRow);
    m_bModified = 0;
}

// Returns 1 with out filled, or 0 after showing why not. All empty fields are reported in one
// message, for example "ユーザ" and "確認パスワード" when only the password was typed. A mismatch is checked
// next, and the new-mode checks come last.
int CUserRegDlg::CollectUser(USER_REC& out) {
    // Names are read back from the table without their outer blanks; they are stored and compared the same
    // way, or "abc " would pass the duplicate check as a second "abc" that no update or delete ever reaches.
    const std::string name(text::Trim(GetDlgItemText(IDC_NAME)));
    const std::string password = GetDlgItemText(IDC_PASSWORD);
    const std::string confirm = GetDlgItemText(IDC_CONFIRM);
    std::string missing;
    if (name.empty()) {
        missing += "ユーザ\n";
    }
    // Every save, including an authority change on a listed account, needs the password twice,
    // because the stored hash is replaced by one made from it.
    if (password.empty()) {
        missing += "パスワード\n";
    }
    if (confirm.empty()) {
        missing += "確認パスワード";
    }
    if (!missing.empty()) {
        ui::MessageBox(this, "未入力の項目があります\n\n" + missing, "確認", ui::mb::Ok | ui::mb::IconError);
        return 0;
    }
    if (password != confirm) {
        ui::MessageBox(this, "確認パスワードが違います", "確認", ui::mb::Ok | ui::mb::IconError);
        return 0;
    }
    if (m_bNewMode == 1) {
        // The table finds names without regard to letter case: "Yamada" would overwrite "yamada".
        for (const USER_REC& u : UserList) {
            if (!u.USER_NAME.empty() && text::EqualsNoCase(u.USER_NAME, name)) {
                ui::MessageBox(this, "同名のユーザがすでに存在します", "確認",
                               ui::mb::Ok | ui::mb::IconError);
                return 0;
            }
        }
        // The grid holds exactly the listed accounts, so this refuses a new one once
        // kUserListCapacity are listed.
        if (RowCount() >= static_cast<int>(kUserListCapacity)) {
            ui::MessageBox(this, "ユーザ登録数が最大(100件)に達しています", "確認",
                           ui::mb::Ok | ui::mb::IconError);
            return 0;
        }
    }
    out.USER_NAME = name;
    out.USER_PASS = PasswordHash::Make(password);
    out.USER_KENGEN = static_cast<std::uint16_t>(m_authority->GetCurSel());
    out.USER_DSPFLG = 1;
    return 1;
}

// ask is 0 when ConfirmSaveChanges has already asked. The log entry is reset here and is written
// only once the operator has confirmed, so rejected input or a "no" leaves no log.
int CUserRegDlg::SaveUser(int ask) {
    m_opeLog = OpeLogEntry{};
    USER_REC user;
    if (CollectUser(user) == 0) {
        return 0;
    }
    if (ask != 0 && ui::MessageBox(this, "更新します。よろしいですか？", "更新",
                                   ui::mb::YesNo | ui::mb::IconQuestion) != ui::IDYES) {
        return 0;
    }
    m_opeLog.Kind = OpeUserRegistration;
    m_opeLog.Detail = text::StrPrintf("更新(ﾕｰｻﾞ:%s)", user.USER_NAME.c_str());
    m_opeLog.Operator = CurrentUser.USER_NAME;
    // A hash that could not be made (out of memory) must never be stored as an empty password.
    if (user.USER_PASS.empty() || m_userTable.WriteRecord(user) == 0) {
        m_opeLog.Result = OpeResultNg;
        ui::MessageBox(this, "ユーザ情報テーブルの更新に失敗しました。", "更新",
                       ui::mb::Ok | ui::mb::IconError);
        WriteOperationLog(&m_opeLog);
        return 0;
    }
    m_opeLog.Result = OpeResultOk;
    // The reload highlights the saved account, because the trimmed name matches what the table
    // returns.
    LoadUserList(user.USER_NAME);
    WriteOperationLog(&m_opeLog);
    return 1;
}

void CUserRegDlg::OnSave() {
    if (SaveUser(1) != 1) {
        return;
    }
    {
        const ui::FillGuard fill(*this);
        EnableDlgItem(IDC_NAME, false);
        EnableButtons(false, true, true);
        EnableDlgItem(IDC_AUTHORITY, true);
        m_bModified = 0;
    }
    m_bNewMode = 0;
}

void CUserRegDlg::OnNew() {
    // Taken before any save, so that answering "no" restores the row the operator was on.
    const int active = ActiveRow();
    if (m_bModified == 1) {
        const int answer = ConfirmSaveChanges(this);
        if (answer == ui::IDCANCEL) {
            return;
        }
        // A successful save reloads the list and then falls through to the empty form, just like
        // "no".
        if (answer == ui::IDYES && SaveUser(0) == 0) {
            return;
        }
        if (answer == ui::IDNO) {
            const ui::FillGuard fill(*this);
            ShowEntry(active);
            EnableButtons(false, true, true);
            m_bModified = 0;
        }
    }
    {
        const ui::FillGuard fill(*this);
        EnableDlgItem(IDC_PASSWORD, true);
        EnableDlgItem(IDC_CONFIRM, true);
        SetDlgItemText(IDC_NAME, "");
        SetDlgItemText(IDC_PASSWORD, "");
        EnableDlgItem(IDC_NAME, true);
        EnableButtons(true, false, false);
        // The first account defaults to may-register, and any later one to view-only.
        m_authority->SetCurSel(UserList[0].USER_NAME.empty() ? kMayRegisterIndex : 0);
        // The cleared form starts with no pending change, so only the operator's typing marks it.
        m_bModified = 0;
    }
    GotoDlgCtrl(IDC_NAME);
    m_bNewMode = 1;
}

void CUserRegDlg::OnDelete() {
    m_opeLog = OpeLogEntry{};
    const int active = ActiveRow();
    const int rows = RowCount();
    // Delete needs an active row that maps to a listed UserList slot.
    if (active < 1 || active > rows || active > static_cast<int>(kUserListCapacity)) {
        return;
    }
    if (ui::MessageBox(this, "選択中のユーザを削除します。よろしいですか？", "削除",
                       ui::mb::YesNo | ui::mb::IconQuestion | ui::mb::DefaultButton2) != ui::IDYES) {
        return;
    }
    const USER_REC target = UserList[static_cast<std::size_t>(active - 1)];
    m_opeLog.Kind = OpeUserRegistration;
    m_opeLog.Detail = text::StrPrintf("削除(ﾕｰｻﾞ:%s)", target.USER_NAME.c_str());
    m_opeLog.Operator = CurrentUser.USER_NAME;
    // The refusals below return before the log is written, so only an attempted table delete is
    // logged.
    if (target.USER_NAME == CurrentUser.USER_NAME) {
        ui::MessageBox(this, "ログイン中ユーザは削除できません。", "削除", ui::mb::Ok | ui::mb::IconError);
        return;
    }
    int registering = 0;
    // For example, with two accounts of which one may register, deleting that one is refused
    // (count 1, target 1), while deleting the view-only one goes ahead.
    for (int i = 0; i < rows && i < static_cast<int>(kUserListCapacity); ++i) {
        registering += UserList[static_cast<std::size_t>(i)].USER_KENGEN != 0 ? 1 : 0;
    }
    if (registering == 1 && target.USER_KENGEN == 1) {
        ui::MessageBox(this, "権限が「登録可能」のユーザが０人になる為、削除できません。", "削除",
                       ui::mb::Ok | ui::mb::IconError);
        return;
    }
    if (m_userTable.DeleteRecord(target.USER_NAME) == 0) {
        m_opeLog.Result = OpeResultNg;
        ui::MessageBox(this, "ユーザ情報テーブルの削除に失敗しました。", "削除",
                       ui::mb::Ok | ui::mb::IconError);
    } else {
        const ui::FillGuard fill(*this);
        EnableButtons(false, true, true);
        // The deleted name is no longer listed, so row 1 is highlighted. If the list is now empty,
        // the reload disables delete again after the line above enabled it.
        LoadUserList(target.USER_NAME);
        m_bModified = 0;
        m_opeLog.Result = OpeResultOk;
    }
    WriteOperationLog(&m_opeLog);
}

void CUserRegDlg::OnCancel() {
    if (m_bModified == 1) {
        const int answer = ConfirmSaveChanges(this);
        // The dialog stays open on cancel or on a failed save; answering "no" closes it and drops
        // the edits.
        if (answer == ui::IDCANCEL || (answer == ui::IDYES && SaveUser(0) == 0)) {
            return;
        }
    }
    EndDialog(ui::IDCANCEL);
}

void CUserRegDlg::OnHelp() {
    // Opens the help page for screen kScreen.
    OpenHelpPage(this, kScreen);
}
