/*
 * Builds the main menu form from a table of function rows, ties each button to its handler and
 * F-key, and opens one modal screen per function. CurrentUser decides what is usable:
 * EnableByAuthority picks a row of kEnabled from whether a user is logged in and from USER_KENGEN,
 * and OnLogin and OnUserRegistration apply that choice again after their dialogs close. A
 * one-second timer redraws the clock and swaps the colon for a space on every other tick. Some
 * screens are followed by a refresh of the frame caption or the mode label, which are drawn from
 * the program-wide state as it stands once the screen has closed.
 */
#include "app/CQN_KR7720RmtPcView.h"

#include <array>

#include "app/AppMessages.h"
#include "app/CAboutDlg.h"
#include "app/CEnvSettingsDlg.h"
#include "app/CLoginDlg.h"
#include "app/COpeHistoryDlg.h"
#include "app/CTermMenuDlg.h"
#include "app/CUserRegDlg.h"
#include "backup/CBackupRestoreDlg.h"
#include "core/AppState.h"
#include "core/TimeStamp.h"
#include "db/TermList.h"
#include "platform/text/Text.h"
#include "platform/ui/App.h"
#include "platform/ui/Color.h"
#include "platform/ui/Label.h"

namespace {

using View = CQN_KR7720RmtPcView;

// One menu line: the control id of its button, the button caption and the description shown beside
// it.
struct FunctionRow {
    int id;
    const char* button;
    const char* description;
};

// Order matters here. The constructor gives row i the key F1 plus i, and the columns of kEnabled
// follow the same order.
constexpr std::array<FunctionRow, 7> kFunctions{{
    {View::IDC_F1, "Ｆ１：送信機毎設定メニュー",
     "送信機に対する読込・書込等を行う機能のメニューを表示します。"},
    {View::IDC_F2, "Ｆ２：操作履歴表示", "操作履歴を表示します。"},
    {View::IDC_F3, "Ｆ３：バックアップ／リストア", "登録情報のバックアップ／リストアを行います。"},
    {View::IDC_F4, "Ｆ４：環境設定", "本システムの動作環境設定を行います。"},
    {View::IDC_F5, "Ｆ５：ユーザ登録", "ログインするユーザ名、パスワード及び権限の設定を行います。"},
    {View::IDC_F6, "Ｆ６：バージョン情報", "本システムのバージョンを表示します。"},
    {View::IDC_F7, "Ｆ７：ログイン", "別のユーザ/パスワードでログインします。"},
}};

// Which of F1 to F7 a user may use: nobody logged in, view only, may register.
constexpr std::array<std::array<bool, 7>, 3> kEnabled{{
    {false, false, false, false, true, false, false},
    {true, true, false, false, false, true, true},
    {true, true, true, true, true, true, true},
}};

}  // namespace

// Lays out the form in dialog units. Each of the seven rows gets a button at x 28 and its
// description at x 196, 35 units lower than the row before. The rows therefore start at y 62 and
// the last one at y 272, inside the group box that spans y 50 to 312.
ui::DialogTemplate CQN_KR7720RmtPcView::FormTemplate() {
    using ui::ControlKind;
    namespace st = ui::style;
    ui::DialogTemplate t;
    t.id = 101;
    t.cx = 503;
    t.cy = 383;
    t.font = ui::FontDesc{"ＭＳ ゴシック", 11};
    t.style = ui::dialog_style::Child | ui::dialog_style::Visible;
    t.controls = {
        {IDC_MODE, ControlKind::Label, " リモート登録器", 15, 10, 260, 26, st::Transparent | st::CenterV},
        {-1, ControlKind::Label, "ログインユーザ", 300, 14, 62, 12, st::CenterV},
        {IDC_LOGIN_USER, ControlKind::Label, "", 365, 12, 125, 14, st::Sunken | st::CenterV},
        {IDC_CLOCK, ControlKind::Label, "2006/03/01 23:59", 365, 32, 125, 12, st::CenterV},
        {-1, ControlKind::GroupBox, "", 15, 50, 473, 262, 0},
    };
    int y = 62;
    for (const FunctionRow& row : kFunctions) {
        t.controls.push_back({row.id, ControlKind::Button, row.button, 28, y, 160, 26, 0});
        t.controls.push_back({-1, ControlKind::Label, row.description, 196, y + 7, 285, 12, 0});
        y += 35;
    }
    // The exit row has its own group box below the function rows.
    t.controls.push_back({-1, ControlKind::GroupBox, "", 15, 318, 473, 50, 0});
    t.controls.push_back({IDC_EXIT, ControlKind::Button, "ESC：終了", 28, 330, 160, 26, 0});
    t.controls.push_back({-1, ControlKind::Label, "本システムを終了します。", 196, 337, 285, 12, 0});
    return t;
}

CQN_KR7720RmtPcView::CQN_KR7720RmtPcView() : ui::Dialog(FormTemplate()) {
    MapCommand(IDC_F1, ui::Notify::Clicked, [this] { OnTerminalMenu(); });
    MapCommand(IDC_F2, ui::Notify::Clicked, [this] { OnOperationHistory(); });
    MapCommand(IDC_F3, ui::Notify::Clicked, [this] { OnBackupRestore(); });
    MapCommand(IDC_F4, ui::Notify::Clicked, [this] { OnEnvSettings(); });
    MapCommand(IDC_F5, ui::Notify::Clicked, [this] { OnUserRegistration(); });
    MapCommand(IDC_F6, ui::Notify::Clicked, [this] { OnAbout(); });
    MapCommand(IDC_F7, ui::Notify::Clicked, [this] { OnLogin(); });
    MapCommand(IDC_EXIT, ui::Notify::Clicked, [this] { OnExitButton(); });
    // F1 to F7 press their button only while it is enabled; ESC ends the program.
    ui::KeyTable keys{{ui::Key::Escape, IDC_EXIT}};
    // Relies on F1 to F7 being consecutive values of ui::Key, so i 0 gives F1 and i 6 gives F7.
    // IfEnabled stops a key from pressing a disabled button.
    for (std::size_t i = 0; i < kFunctions.size(); ++i) {
        keys.push_back({static_cast<ui::Key>(static_cast<int>(ui::Key::F1) + static_cast<int>(i)),
                        kFunctions[i].id, ui::key_flag::IfEnabled | ui::key_flag::Swallow});
    }
    SetKeys(std::move(keys));
}

bool CQN_KR7720RmtPcView::OnInitDialog() {
    SetDlgItemText(IDC_LOGIN_USER, CurrentUser.USER_NAME);
    mode_->SetFont(ui::FontDesc{"ＭＳ ゴシック", 11, 24, true});
    mode_->SetTextColor(ui::Bgr(0, 0, 255));
    ShowModeLabel();
    // The clock shows at once instead of waiting a second for the first tick. Because blink_
    // starts false, that first tick shows the colon as well.
    SetDlgItemText(IDC_CLOCK, FormatTime("%Y/%m/%d %H:%M", LocalNow()));
    blink_ = false;
    SetTimer(kClockTimer, 1000);
    // With a user logged in the buttons stay as the form has them; with nobody only F5 and ESC are usable.
    if (CurrentUser.USER_NAME.empty() || CurrentUser.USER_KENGEN == 0) {
        EnableByAuthority();
    }
    return true;
}

void CQN_KR7720RmtPcView::EnableByAuthority() {
    // Row 0 is used when nobody is logged in, row 1 for USER_KENGEN 0 and row 2 for any other
    // authority. With row 0 only F5 stays enabled, so a first user can still be registered.
    const std::size_t row = CurrentUser.USER_NAME.empty() ? 0 : (CurrentUser.USER_KENGEN == 0 ? 1 : 2);
    for (std::size_t i = 0; i < kFunctions.size(); ++i) {
        EnableDlgItem(kFunctions[i].id, kEnabled[row][i]);
    }
}

void CQN_KR7720RmtPcView::ShowModeLabel() {
    // CommMode 0 shows one label and any other value shows the other.
    SetDlgItemText(IDC_MODE, Settings.CommMode != 0 ? "ローカル登録器" : "リモート登録器");
}

void CQN_KR7720RmtPcView::ShowClock() {
    const std::tm now = LocalNow();
    // When blink_ is true the time is drawn with a space where the colon goes.
    SetDlgItemText(IDC_CLOCK, FormatTime(blink_ ? "%Y/%m/%d %H %M" : "%Y/%m/%d %H:%M", now));
}

void CQN_KR7720RmtPcView::OnTimer(unsigned id) {
    if (id != kClockTimer) {
        return;
    }
    ShowClock();
    // Toggling after drawing makes the colon show on one tick and disappear on the next.
    blink_ = !blink_;
}

void CQN_KR7720RmtPcView::UpdateFrameTitle() {
    // Does nothing when there is no App instance or no main window.
    ui::Window* frame = ui::App::Instance() != nullptr ? ui::App::Instance()->MainWindow() : nullptr;
    if (frame == nullptr) {
        return;
    }
    std::string title = "登録器 メインメニュー";
    // The mode name is added to the caption only while a terminal is current.
    if (!CurrentTerminal.TERM_ID.empty()) {
        title += text::StrPrintf(" (%s)", TerminalModeName(Settings.PcMode));
    }
    frame->SetWindowText(title);
}

void CQN_KR7720RmtPcView::OnExitButton() {
    if (ui::Window* frame = ui::App::Instance() != nullptr ? ui::App::Instance()->MainWindow() : nullptr) {
        // The exit request is posted instead of acted on here, so the main window carries out the
        // shut-down after this handler returns.
        frame->PostMessage(WM_EXIT_REQUEST);
    }
}

void CQN_KR7720RmtPcView::OnTerminalMenu() {
    CTermMenuDlg dlg;
    dlg.DoModal();
    // The caption follows CurrentTerminal and Settings.PcMode as they stand once the terminal menu
    // has closed.
    UpdateFrameTitle();
}

void CQN_KR7720RmtPcView::OnBackupRestore() {
    CBackupRestoreDlg dlg(this);
    dlg.DoModal();
}

void CQN_KR7720RmtPcView::OnOperationHistory() {
    COpeHistoryDlg dlg;
    dlg.DoModal();
}

void CQN_KR7720RmtPcView::OnEnvSettings() {
    CEnvSettingsDlg dlg;
    dlg.DoModal();
    // The mode label is redrawn from Settings.CommMode as the settings screen left it.
    ShowModeLabel();
}

void CQN_KR7720RmtPcView::OnUserRegistration() {
    CUserRegDlg dlg;
    dlg.DoModal();
    // While nobody is logged in, F7 becomes usable once the first UserList entry has a name, so a
    // user who was just registered can log in.
    if (CurrentUser.USER_NAME.empty()) {
        EnableDlgItem(IDC_F7, !UserList[0].USER_NAME.empty());
    }
}

void CQN_KR7720RmtPcView::OnAbout() {
    CAboutDlg dlg;
    dlg.DoModal();
}

void CQN_KR7720RmtPcView::OnLogin() {
    CLoginDlg dlg;
    dlg.DoModal();
    UpdateFrameTitle();
    SetDlgItemText(IDC_LOGIN_USER, CurrentUser.USER_NAME);
    // The buttons are recomputed only when a name is now set. With the name still empty they stay
    // as they were before the login dialog.
    if (!CurrentUser.USER_NAME.empty()) {
        EnableByAuthority();
    }
    ShowModeLabel();
}
