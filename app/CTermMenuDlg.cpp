/*
 * Builds the per-terminal menu from a table of ten rows. Each function key opens either terminal
 * selection or a terminal screen through OpenTermScreen. ComputeKeyStates decides from
 * CurrentTerminal, Settings and CurrentUser which keys act. UpdateButtons applies all ten states,
 * while UpdateCaption rewrites the caption and applies F7, F8 and, outside modes 0 and 1, F9
 * again. Terminal selection and the two registration screens are followed by a redraw of the
 * caption and terminal fields, and a WM_MENU_REFRESH message redraws the terminal fields and
 * buttons.
 */
#include "app/CTermMenuDlg.h"

#include "app/CTermSelectDlg.h"
#include "app/TermScreens.h"
#include "core/AppState.h"
#include "db/TermList.h"
#include "link/LinkMessages.h"
#include "platform/text/Text.h"
#include "platform/ui/Color.h"
#include "platform/ui/Label.h"
#include "platform/ui/MessageBox.h"

namespace {

using D = CTermMenuDlg;

// One menu line: the button id, the key that presses it, the caption and the description.
struct MenuRow {
    int id;
    ui::Key key;
    const char* button;
    const char* description;
};

// The function keys in the order of KeyStates.
constexpr std::array<MenuRow, 10> kRows{{
    {D::IDC_F1, ui::Key::F1, "Ｆ１：送信機設定", "送信機の選択又は送信機の登録・削除を行います。"},
    {D::IDC_F2, ui::Key::F2, "Ｆ２：登録情報設定", "選択された送信機の各種登録情報の設定を行います。"},
    {D::IDC_F3, ui::Key::F3, "Ｆ３：登録情報読込／書込",
     "選択された送信機の登録情報の読込／書込を行います。"},
    {D::IDC_F4, ui::Key::F4, "Ｆ４：強制開始解除", "選択された送信機の強制開始解除を行います。"},
    {D::IDC_F5, ui::Key::F5, "Ｆ５：制御出力", "選択された送信機の制御出力要求を行います。"},
    {D::IDC_F6, ui::Key::F6, "Ｆ６：センサ閉塞開始解除", "選択された送信機のセンサ閉塞開始解除を行います。"},
    {D::IDC_F7, ui::Key::F7, "Ｆ７：発報履歴読取", "選択された送信機の発報履歴の読取を行います。"},
    {D::IDC_F8, ui::Key::F8, "Ｆ８：エラーログ取得", "選択された送信機のエラーログの取得を行います。"},
    {D::IDC_F9, ui::Key::F9, "Ｆ９：時刻設定", "選択された送信機の時刻修正を行います。"},
    {D::IDC_F11, ui::Key::F11, "Ｆ１１：カード検索", "カード情報の検索を行います。"},
}};
// Positions of F7, F8 and F9 in KeyStates and kRows. F11 sits at index 9 because F10 has no row.
constexpr std::size_t kF7 = 6;
constexpr std::size_t kF8 = 7;
constexpr std::size_t kF9 = 8;

// Ten rows are placed 24 units apart from y 54. The last button spans y 270 to 290, inside the
// group box that runs from 46 to 294.
ui::DialogTemplate MenuTemplate() {
    using ui::ControlKind;
    namespace st = ui::style;
    ui::DialogTemplate t;
    t.id = 138;
    t.caption = "01:送信機毎設定メニュー";
    t.cx = 420;
    t.cy = 336;
    t.font = ui::FontDesc{"ＭＳ ゴシック", 10};
    t.controls = {
        {D::IDC_TITLE, ControlKind::Label, "送信機毎設定メニュー", 10, 6, 180, 20,
         st::CenterV | st::Transparent},
        {-1, ControlKind::Label, "ログインユーザ", 260, 8, 60, 12, st::CenterV},
        {D::IDC_LOGIN_USER, ControlKind::Label, "", 322, 7, 90, 14, st::Sunken | st::CenterV},
        {-1, ControlKind::Label, "端末ＩＤ", 10, 30, 40, 12, st::CenterV},
        {D::IDC_TERM_ID, ControlKind::Label, "", 52, 29, 54, 14, st::Sunken | st::CenterV},
        {D::IDC_TERM_NAME, ControlKind::Label, "", 110, 29, 302, 14, st::Sunken | st::CenterV},
        {-1, ControlKind::GroupBox, "", 7, 46, 406, 248, 0},
    };
    int y = 54;
    for (const MenuRow& row : kRows) {
        t.controls.push_back({row.id, ControlKind::Button, row.button, 14, y, 136, 20, 0});
        t.controls.push_back({-1, ControlKind::Label, row.description, 156, y + 4, 252, 12, 0});
        y += 24;
    }
    t.controls.push_back({-1, ControlKind::GroupBox, "", 7, 296, 406, 34, 0});
    t.controls.push_back({D::IDC_EXIT, ControlKind::Button, "ESC：終了", 14, 305, 136, 20, 0});
    t.controls.push_back({-1, ControlKind::Label, "メインメニューへ戻ります。", 156, 309, 252, 12, 0});
    return t;
}

}  // namespace

// F1 and F11 always act. For example, with a terminal selected, PcMode 2, CommMode 1 and
// USER_KENGEN 1, F2 and F3 are on and F4 to F6 are off because the link is local. F7 is off
// because the mode is outside 0/1 and the link is local, and F8 and F9 are off as well.
CTermMenuDlg::KeyStates CTermMenuDlg::ComputeKeyStates() {
    const bool local = Settings.CommMode == 1;
    KeyStates on{};
    on[0] = true;  // F1
    on[9] = true;  // F11
    // With no terminal selected, only F1, F11 and, on a local link, F3 act.
    if (CurrentTerminal.TERM_ID.empty()) {
        on[2] = local;  // F3: a registration read may bring the first terminal
        return on;
    }
    // Modes 0 and 1 form one group and every other mode falls outside it.
    const bool groupA = Settings.PcMode == 0 || Settings.PcMode == 1;
    const bool mayRegister = CurrentUser.USER_KENGEN != 0;
    on[1] = true;
    on[2] = true;
    on[3] = on[4] = on[5] = mayRegister && !local;  // F4 to F6
    // F7 acts in the 0/1 group or on a non-local link. F8 needs both the 0/1 group and a local
    // link.
    on[kF7] = groupA || !local;
    on[kF8] = groupA && local;
    on[kF9] = mayRegister && !local;
    return on;
}

// Escape presses the exit button, which ends the dialog with IDCANCEL. OnOK is empty, so Enter
// does not close the menu.
CTermMenuDlg::CTermMenuDlg(ui::Window* parent) : ui::Dialog(MenuTemplate(), parent) {
    using namespace ui::key_flag;
    // A function key acts only while its button is enabled.
    ui::KeyTable keys{{ui::Key::Escape, IDC_EXIT}};
    for (const MenuRow& row : kRows) {
        keys.push_back({row.key, row.id, IfEnabled | Swallow});
    }
    SetKeys(std::move(keys));
    MapCommand(IDC_F1, ui::Notify::Clicked, [this] { OnTermSelect(); });
    MapCommand(IDC_F2, ui::Notify::Clicked, [this] { OnRegEdit(); });
    MapCommand(IDC_F3, ui::Notify::Clicked, [this] { OnRegReadWrite(); });
    MapCommand(IDC_F4, ui::Notify::Clicked, [this] { OnForcedStart(); });
    MapCommand(IDC_F5, ui::Notify::Clicked, [this] { OnControlOutput(); });
    MapCommand(IDC_F6, ui::Notify::Clicked, [this] { OnSensorBlock(); });
    MapCommand(IDC_F7, ui::Notify::Clicked, [this] { OnAlarmHistory(); });
    MapCommand(IDC_F8, ui::Notify::Clicked, [this] { OnErrorLog(); });
    MapCommand(IDC_F9, ui::Notify::Clicked, [this] { OnTimeSet(); });
    MapCommand(IDC_F11, ui::Notify::Clicked, [this] { OnCardSearch(); });
    MapCommand(IDC_EXIT, ui::Notify::Clicked, [this] { EndDialog(ui::IDCANCEL); });
    MapMessage(WM_MENU_REFRESH, [this](ui::WParam, ui::LParam) {
        OnMenuRefresh();
        return ui::LResult{0};
    });
}

bool CTermMenuDlg::OnInitDialog() {
    // UpdateCaption runs before UpdateButtons, which then sets all ten buttons regardless.
    UpdateCaption();
    SetDlgItemText(IDC_LOGIN_USER, CurrentUser.USER_NAME);
    m_title->SetFont(ui::FontDesc{"ＭＳ ゴシック", 10, 24, true});
    m_title->SetTextColor(0xFF0000);
    m_title->SetTransparent(true);
    UpdateButtons();
    return true;
}

void CTermMenuDlg::ShowCurrentTerminal() {
    SetDlgItemText(IDC_TERM_ID, CurrentTermDisplayId);
    SetDlgItemText(IDC_TERM_NAME, CurrentTermName);
}

// Each time the menu is shown again, the terminal fields are redrawn from the program-wide current
// terminal.
void CTermMenuDlg::OnShowWindow(bool show) {
    if (show) {
        ShowCurrentTerminal();
    }
}

void CTermMenuDlg::UpdateCaption() {
    const bool selected = !CurrentTerminal.TERM_ID.empty();
    // Without a selected terminal only the caption changes and the buttons are left untouched.
    if (!selected) {
        SetWindowText(text::StrPrintf("%02d:送信機毎設定メニュー", kScreen));
        return;
    }
    SetWindowText(
        text::StrPrintf("%02d:送信機毎設定メニュー (%s)", kScreen, TerminalModeName(Settings.PcMode)));
    const KeyStates on = ComputeKeyStates();
    EnableDlgItem(IDC_F7, on[kF7]);
    EnableDlgItem(IDC_F8, on[kF8]);
    // F9 is applied again only outside modes 0 and 1. In those modes it keeps whatever state
    // UpdateButtons last gave it.
    if (Settings.PcMode != 0 && Settings.PcMode != 1) {
        EnableDlgItem(IDC_F9, on[kF9]);
    }
}

void CTermMenuDlg::UpdateButtons() {
    const KeyStates on = ComputeKeyStates();
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        EnableDlgItem(kRows[i].id, on[i]);
    }
    ShowCurrentTerminal();
}

void CTermMenuDlg::OnMenuRefresh() {
    ShowCurrentTerminal();
    UpdateButtons();
}

void CTermMenuDlg::OnTermSelect() {
    CTermSelectDlg dlg;
    dlg.DoModal();
    // The buttons come before the caption, and both read the terminal state that the selection
    // screen left behind.
    UpdateButtons();
    UpdateCaption();
}

void CTermMenuDlg::OnRegEdit() {
    OpenTermScreen(TermScreen::RegEditor, *this);
    // After the registration screens the caption and terminal fields are redrawn. The other
    // screens leave them as they were.
    UpdateCaption();
    ShowCurrentTerminal();
}

void CTermMenuDlg::OnRegReadWrite() {
    OpenTermScreen(TermScreen::RegReadWrite, *this);
    UpdateCaption();
    ShowCurrentTerminal();
}

void CTermMenuDlg::OnForcedStart() {
    OpenTermScreen(TermScreen::ForcedStart, *this);
}

void CTermMenuDlg::OnControlOutput() {
    OpenTermScreen(TermScreen::ControlOutput, *this);
}

void CTermMenuDlg::OnSensorBlock() {
    OpenTermScreen(TermScreen::SensorBlock, *this);
}

void CTermMenuDlg::OnAlarmHistory() {
    // Anything but Yes returns without opening the screen.
    if (ui::MessageBox(this, "発報履歴表示を実行します。よろしいですか？", "発報履歴表示",
                       ui::mb::YesNo | ui::mb::IconQuestion) != ui::IDYES) {
        return;
    }
    OpenTermScreen(TermScreen::AlarmHistory, *this);
}

void CTermMenuDlg::OnErrorLog() {
    if (ui::MessageBox(this, "エラーログ表示を実行します。よろしいですか？", "エラーログ表示",
                       ui::mb::YesNo | ui::mb::IconQuestion) != ui::IDYES) {
        return;
    }
    OpenTermScreen(TermScreen::ErrorLog, *this);
}

void CTermMenuDlg::OnTimeSet() {
    OpenTermScreen(TermScreen::TimeSet, *this);
}

void CTermMenuDlg::OnCardSearch() {
    OpenTermScreen(TermScreen::CardSearch, *this);
}
