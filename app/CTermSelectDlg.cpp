/*
 * Lets the operator pick the current terminal and, with registration authority, add, rename,
 * delete or print terminals. m_display is the program's list from TermListEntries and is what the
 * left grid shows. While the screen is open, the work list from TermListWorkEntries holds every
 * registered terminal, so a search can overwrite m_display and DestroyWindow copies the work list
 * back. Three flags drive editing: m_bTracking gates the change handlers, m_bModified locks
 * browsing and row moves until OnSave or OnCancel, and m_bNewMode decides whether a save registers
 * or renames. Saves and deletions close the terminal database connection while they work,
 * reconnect it when a terminal is current, and write an operation log entry.
 */
#include "app/CTermSelectDlg.h"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "app/TermScreens.h"
#include "app/TermSelection.h"
#include "core/AppState.h"
#include "core/CCopySourceDlg.h"
#include "core/DebugLog.h"
#include "core/HelpPage.h"
#include "core/TermNameIndex.h"
#include "core/TimeStamp.h"
#include "db/CDbAccess.h"
#include "db/CTermInfoTable.h"
#include "db/DbConnection.h"
#include "db/TermList.h"
#include "platform/text/Text.h"
#include "platform/ui/CSpreadSheet.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WaitCursor.h"

namespace {

using D = CTermSelectDlg;

// Caption of the escape button: closing while nothing is pending, cancelling while an edit is
// pending.
constexpr const char* kCloseLabel = "ESC:閉じる";
constexpr const char* kCancelLabel = "ESC:ｷｬﾝｾﾙ";
// One item-grid row per entry of kItemNames.
constexpr int kItemRows = 19;
// Row colours used in ShowItemDates: white for rows the terminal's mode has, grey for rows 15 to
// 19 when it lacks them.
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kGrey = 0xDCDCDC;

constexpr std::array<const char*, kItemRows> kItemNames{"機器構成",
                                                        "警備先情報",
                                                        "共用部",
                                                        "基本データ",
                                                        "特定データ(回線)",
                                                        "特定データ(メール)",
                                                        "特定データ(３桁信号)",
                                                        "送信機(接点入出力)",
                                                        "入力増設装置(接点入出力)",
                                                        "出力増設装置(接点出力)",
                                                        "アクセスコントローラ",
                                                        "カード設定",
                                                        "解錠用暗証番号",
                                                        "警備先グループ",
                                                        "簡易スケジュール",
                                                        "特定日設定",
                                                        "簡易入退設定",
                                                        "ＩＰアドレス設定",
                                                        "メール設定"};

// Combo entries in TUHO_MODE order, because FillDetails selects entry number TUHO_MODE.
constexpr std::array<const char*, 4> kModes{"Olvar", "PD-2", "小型送信機", "ZUR-2"};

// The left half holds the search fields and terminal list, the right half holds the detail fields
// and the item date grid, and the key buttons run along the bottom.
ui::DialogTemplate TermSelectTemplate() {
    using ui::ControlKind;
    namespace st = ui::style;
    ui::DialogTemplate t;
    t.id = 139;
    t.caption = "06:送信機選択設定";
    // 580 units: the screen stays inside the 1024-pixel main window.
    t.cx = 580;
    t.cy = 370;
    t.font = ui::FontDesc{"ＭＳ ゴシック", 10};
    t.controls = {
        {-1, ControlKind::Label, "選択中の送信機", 5, 6, 62, 12, st::CenterV},
        {D::IDC_CUR_ID, ControlKind::Label, "", 69, 5, 50, 14, st::Sunken | st::CenterV},
        {D::IDC_CUR_NAME, ControlKind::Label, "", 122, 5, 200, 14, st::Sunken | st::CenterV},
        {-1, ControlKind::Label, "ログインユーザ", 412, 6, 62, 12, st::CenterV},
        {D::IDC_LOGIN_USER, ControlKind::Label, "", 476, 5, 99, 14, st::Sunken | st::CenterV},

        {-1, ControlKind::GroupBox, "送信機一覧", 5, 22, 226, 320, 0},
        {-1, ControlKind::GroupBox, "検索条件", 8, 32, 220, 50, 0},
        {-1, ControlKind::Label, "端末ＩＤ", 14, 44, 36, 12, st::CenterV},
        {D::IDC_SEARCH_PREFIX, ControlKind::Edit, "", 52, 43, 18, 13, st::Number},
        {-1, ControlKind::Label, "－", 71, 44, 9, 12, st::CenterV | st::Center},
        {D::IDC_SEARCH_NUMBER, ControlKind::Edit, "", 81, 43, 40, 13, st::Number},
        {-1, ControlKind::Label, "名称", 14, 63, 36, 12, st::CenterV},
        {D::IDC_SEARCH_NAME, ControlKind::Edit, "", 52, 62, 120, 13, st::ImeOn},
        {D::IDC_SEARCH, ControlKind::Button, "検索", 176, 42, 48, 15, 0},
        {D::IDC_SEARCH_CLEAR, ControlKind::Button, "検索クリア", 176, 61, 48, 15, 0},
        {D::IDC_LIST, ControlKind::Grid, "", 8, 88, 220, 250, 0},

        {-1, ControlKind::GroupBox, "送信機詳細", 234, 22, 341, 320, 0},
        {-1, ControlKind::Label, "端末ＩＤ", 244, 36, 56, 12, st::CenterV},
        {D::IDC_ID_PREFIX, ControlKind::Edit, "", 302, 35, 18, 13, st::Number},
        {-1, ControlKind::Label, "－", 321, 36, 9, 12, st::CenterV | st::Center},
        {D::IDC_ID_NUMBER, ControlKind::Edit, "", 331, 35, 40, 13, st::Number},
        {-1, ControlKind::Label, "テナントＩＤ", 378, 36, 54, 12, st::CenterV},
        {D::IDC_TENANT, ControlKind::Edit, "", 434, 35, 30, 13, 0},
        {-1, ControlKind::Label, "通報動作モード", 244, 54, 56, 12, st::CenterV},
        {D::IDC_MODE, ControlKind::ComboBox, "", 302, 53, 80, 80, 0},
        {-1, ControlKind::Label, "名称", 244, 72, 56, 12, st::CenterV},
        {D::IDC_NAME, ControlKind::Edit, "", 302, 71, 228, 13, st::ImeOn},
        // Tall enough for the 19 items without a scroll bar.
        {D::IDC_ITEMS, ControlKind::Grid, "", 236, 88, 337, 250, 0},

        {D::IDC_SELECT, ControlKind::Button, "F1:選択", 5, 348, 58, 16, 0},
        {D::IDC_SAVE, ControlKind::Button, "F2:保存", 66, 348, 58, 16, 0},
        {D::IDC_NEW, ControlKind::Button, "F3:新規", 127, 348, 58, 16, 0},
        {D::IDC_DELETE, ControlKind::Button, "F4:削除", 188, 348, 58, 16, 0},
        {D::IDC_COPY, ControlKind::Button, "F5:コピー", 249, 348, 58, 16, 0},
        {D::IDC_PRINT, ControlKind::Button, "F9:印刷", 310, 348, 58, 16, 0},
        {D::IDC_HELP, ControlKind::Button, "F12:ﾍﾙﾌﾟ", 456, 348, 58, 16, 0},
        {ui::IDCANCEL, ControlKind::Button, kCloseLabel, 517, 348, 58, 16, 0},
    };
    return t;
}

// A terminal a search found that the program's list lacks (another program registered it after the list was
// read) joins that list in its order, so that it is selected, deleted and printed as any other.
void JoinTermList(std::span<const TERMINFO_REC> found) {
    // count is TermCount clamped to the size of the work list, so an out-of-range TermCount
    // neither reads past the list nor goes negative.
    const std::span<TERMINFO_REC> work = TermListWorkEntries();
    std::size_t count =
        static_cast<std::size_t>(std::clamp<int>(TermCount, 0, static_cast<int>(work.size())));
    std::unordered_set<std::string> known;
    for (const TERMINFO_REC& entry : work.first(count)) {
        known.insert(entry.TERM_ID);
    }
    const std::size_t before = count;
    for (const TERMINFO_REC& entry : found) {
        // An entry is added only while there is room and its ID is new, both to the list and to
        // what was already taken from found. Duplicates within found therefore count once.
        if (count < work.size() && known.insert(entry.TERM_ID).second) {
            work[count++] = entry;
        }
    }
    // Sorting and the TermCount update happen only when something was added. For example, with
    // TermCount 5 and three found entries of which one is unknown, that entry lands at index 5,
    // six entries are sorted and TermCount becomes 6.
    if (count != before) {
        SortTerminalList(work, static_cast<int>(count));
        TermCount = static_cast<std::int32_t>(count);
    }
}

// An empty field stays empty and anything else is zero-padded. For example, "5" with %02d gives
// "05", and "123" with %06d gives "000123".
std::string Padded(const std::string& typed, const char* format) {
    return typed.empty() ? typed : text::StrPrintf(format, text::AtoI(typed));
}

}  // namespace

CTermSelectDlg::CTermSelectDlg(ui::Window* parent) : ui::Dialog(TermSelectTemplate(), parent) {
    using namespace ui::key_flag;
    // The function keys act only while their button is enabled; Enter walks the entry fields
    // (PreTranslateMessage).
    SetKeys({{ui::Key::Escape, ui::IDCANCEL},
             {ui::Key::F1, IDC_SELECT, IfEnabled | Swallow},
             {ui::Key::F2, IDC_SAVE, IfEnabled | Swallow},
             {ui::Key::F3, IDC_NEW, IfEnabled | Swallow},
             {ui::Key::F4, IDC_DELETE, IfEnabled | Swallow},
             {ui::Key::F5, IDC_COPY, IfEnabled | Swallow},
             {ui::Key::F9, IDC_PRINT, IfEnabled | Swallow},
             {ui::Key::F12, IDC_HELP}});
    MapCommand(IDC_SELECT, ui::Notify::Clicked, [this] { OnSelect(); });
    MapCommand(IDC_SAVE, ui::Notify::Clicked, [this] { OnSave(); });
    MapCommand(IDC_NEW, ui::Notify::Clicked, [this] { OnNew(); });
    MapCommand(IDC_DELETE, ui::Notify::Clicked, [this] { OnDelete(); });
    MapCommand(IDC_COPY, ui::Notify::Clicked, [this] { OnCopy(); });
    MapCommand(IDC_PRINT, ui::Notify::Clicked, [this] { OnPrint(); });
    MapCommand(IDC_HELP, ui::Notify::Clicked, [this] { OnHelp(); });
    MapCommand(IDC_SEARCH, ui::Notify::Clicked, [this] { OnSearch(); });
    MapCommand(IDC_SEARCH_CLEAR, ui::Notify::Clicked, [this] { OnSearchClear(); });
    MapCommand(IDC_NAME, ui::Notify::Change, [this] { OnChangeEditName(); });
    MapCommand(IDC_TENANT, ui::Notify::Change, [this] { OnChangeEditTntid(); });
    MapCommand(IDC_TENANT, ui::Notify::KillFocus, [this] { OnKillfocusEditTntid(); });
    // Leaving an ID prefix or number field pads its text in the same way the search does.
    for (const int id : {IDC_ID_PREFIX, IDC_SEARCH_PREFIX}) {
        MapCommand(id, ui::Notify::KillFocus,
                   [this, id] { SetDlgItemText(id, Padded(GetDlgItem(id)->GetWindowText(), "%02d")); });
    }
    for (const int id : {IDC_ID_NUMBER, IDC_SEARCH_NUMBER}) {
        MapCommand(id, ui::Notify::KillFocus,
                   [this, id] { SetDlgItemText(id, Padded(GetDlgItem(id)->GetWindowText(), "%06d")); });
    }
}

ui::CSpreadSheet& CTermSelectDlg::List() const {
    return *m_list;
}

ui::CSpreadSheet& CTermSelectDlg::Items() const {
    return *m_items;
}

bool CTermSelectDlg::MayRegister() const {
    return CurrentUser.USER_KENGEN != 0;
}

// A row beyond the grid's row count yields 0. Callers treat anything below 1 as no row.
int CTermSelectDlg::ActiveRow() const {
    const int row = List().GetActiveRow();
    return row <= List().GetRowCount() ? row : 0;
}

// Select and print need a row, and delete also needs registration authority.
void CTermSelectDlg::EnableRowKeys(bool anyRow) {
    EnableDlgItem(IDC_SELECT, anyRow);
    EnableDlgItem(IDC_PRINT, anyRow);
    EnableDlgItem(IDC_DELETE, anyRow && MayRegister());
}

void CTermSelectDlg::SetCancelLabel(bool pending) {
    SetDlgItemText(ui::IDCANCEL, pending ? kCancelLabel : kCloseLabel);
}

// ---- Opening ----

bool CTermSelectDlg::OnInitDialog() {
    m_bTenantEdited = 0;
    // m_display is pointed at the program's list, and the work list receives a full copy of it
    // before anything can rewrite m_display.
    m_display = TermListEntries();
    const std::span<TERMINFO_REC> work = TermListWorkEntries();
    std::copy(m_display.begin(), m_display.end(), work.begin());

    if (CurrentTerminal.TERM_ID.empty()) {
        SetWindowText(text::StrPrintf("%02d:送信機選択設定", kScreen));
    } else {
        SetWindowText(
            text::StrPrintf("%02d:送信機選択設定 (%s)", kScreen, TerminalModeName(Settings.PcMode)));
    }
    // Tracking stays off while the fields are filled, so the change handlers do not treat the
    // initial texts as edits. It is switched on near the end of this method.
    m_bSearched = m_bTracking = m_bModified = m_bNewMode = 0;
    m_editSearchPrefix.Attach(*this, IDC_SEARCH_PREFIX);
    m_editSearchNumber.Attach(*this, IDC_SEARCH_NUMBER);
    m_editIdPrefix.Attach(*this, IDC_ID_PREFIX);
    m_editIdNumber.Attach(*this, IDC_ID_NUMBER);
    m_editTenant.Attach(*this, IDC_TENANT);
    // The tenant takes up to 4 characters and the name up to the record's byte size. The ID
    // prefixes take 2 digits and the ID numbers 6.
    m_editTenant.SetLimitText(4);
    m_name->SetLimitText(static_cast<int>(TERMINFO_REC::kTermNameBytes));
    for (CDigitUsEdit* e : {&m_editSearchPrefix, &m_editIdPrefix}) {
        e->SetLimitText(2);
    }
    for (CDigitUsEdit* e : {&m_editSearchNumber, &m_editIdNumber}) {
        e->SetLimitText(6);
    }
    for (CDigitUsEdit* e : {&m_editSearchPrefix, &m_editSearchNumber, &m_editIdPrefix, &m_editIdNumber}) {
        e->SetDigitsOnly(true);
    }
    SetDlgItemText(IDC_LOGIN_USER, CurrentUser.USER_NAME);
    SetDlgItemText(IDC_CUR_ID, CurrentTermDisplayId);
    SetDlgItemText(IDC_CUR_NAME, CurrentTermName);

    EnableDlgItem(IDC_SAVE, false);
    SetCancelLabel(false);
    auto& mode = *m_mode;
    for (const char* m : kModes) {
        mode.AddString(m);
    }
    // The mode combo is enabled only by OnNew. An existing terminal's mode is shown here but
    // cannot be changed.
    EnableDlgItem(IDC_MODE, false);
    SetupGrids();
    // An empty highlight ID makes ShowTermList mark row 1.
    ShowTermList("");

    Untracked([&] {
        SetDlgItemText(IDC_ID_PREFIX, "");
        SetDlgItemText(IDC_ID_NUMBER, "");
    });
    // The ID and tenant fields start disabled because an existing terminal's ID is not edited
    // here. OnNew opens them.
    for (const int id : {IDC_ID_PREFIX, IDC_ID_NUMBER, IDC_TENANT}) {
        EnableDlgItem(id, false);
    }
    // The active row's details are loaded again after the ID fields were emptied above.
    if (const int row = ActiveRow(); row >= 1) {
        FillDetails(m_display[static_cast<std::size_t>(row - 1)]);
    }
    m_bTracking = 1;
    // Without registration authority, saving, deleting, new entries and the editable fields stay
    // disabled for the whole visit.
    if (!MayRegister()) {
        for (const int id : {IDC_SAVE, IDC_DELETE, IDC_NEW, IDC_TENANT, IDC_NAME}) {
            EnableDlgItem(id, false);
        }
    }
    // Only OnNew enables Copy.
    EnableDlgItem(IDC_COPY, false);
    return true;
}

void CTermSelectDlg::SetupGrids() {
    ui::CSpreadSheet& list = List();
    list.SetColumnCount(2);
    list.SetRowCount(0);
    list.SetSelectMode(ui::CSpreadSheet::SelectMode::SingleRow);
    list.SetSelectionColors(0xFF0000, 0xFFFFFF);
    list.SelectColumn(-1);
    list.SelectRow(-1);
    list.SetLocked(true);
    // Cells are addressed column first, then row. Row 0 holds the headers and data starts at row
    // 1.
    list.SetCellText(1, 0, "端末ID");
    list.SetCellText(2, 0, "名称");
    list.SetColumnWidth(1, 9.0);
    list.SetColumnWidth(2, 37.5);
    // The callback can veto the row move through its bool, which OnLeaveRowSpreadTermlist does
    // while an edit is pending.
    list.OnRowChanged([this](int, int newRow, bool& keep) { OnLeaveRowSpreadTermlist(newRow, keep); });
    // A double click on a data row selects it, but only while the F1 button is enabled, so it
    // obeys the same lock as the key.
    list.OnDoubleClick([this](int, int row) {
        if (row >= 1 && GetDlgItem(IDC_SELECT)->IsWindowEnabled()) {
            OnSelect();
        }
    });

    ui::CSpreadSheet& items = Items();
    items.SetColumnCount(4);
    items.SetRowCount(kItemRows);
    items.SelectColumn(-1);
    items.SelectRow(-1);
    items.SetLocked(true);
    const char* headers[] = {"項目名", "更新日", "読込日", "書込日"};
    for (int c = 1; c <= 4; ++c) {
        items.SetCellText(c, 0, headers[c - 1]);
        // Widths in this font for the longest item name and for a whole time stamp (19 characters).
        items.SetColumnWidth(c, c == 1 ? 23.5 : 18.0);
    }
    for (int r = 1; r <= kItemRows; ++r) {
        items.SetCellText(1, r, kItemNames[static_cast<std::size_t>(r - 1)]);
    }
}

// ---- The lists ----

void CTermSelectDlg::ShowTermList(const std::string& highlightId) {
    const ui::WaitCursor wait;
    ClearTermNameIndex();
    ui::CSpreadSheet& list = List();
    // The grid is sized to TermCount only outside a search. After a search it keeps the row count
    // the search set.
    if (m_bSearched == 0) {
        list.SetRowCount(TermCount);
    }
    // The name index is cleared above and rebuilt here in step with the rows drawn.
    const std::span<TermNameEntry> index = TermNameIndex();
    int marked = 1;
    int rows = 0;
    for (const TERMINFO_REC& entry : m_display) {
        // Rows are drawn up to the first blank entry or the list capacity.
        if (entry.TERM_ID.empty() || rows >= static_cast<int>(kTermListCapacity)) {
            break;
        }
        ++rows;
        list.SetCellText(1, rows, term_select::DisplayId(entry.TERM_ID));
        list.SetCellText(2, rows, entry.TERM_NAME);
        index[static_cast<std::size_t>(rows - 1)] = TermNameEntry{entry.TERM_ID, entry.TERM_NAME};
        // marked stays at row 1 unless a row's ID equals highlightId.
        if (!highlightId.empty() && entry.TERM_ID == highlightId) {
            marked = rows;
        }
    }
    EnableRowKeys(rows > 0);
    // With no rows, the details and dates are filled from an empty record, which blanks them.
    if (rows == 0) {
        FillDetails(TERMINFO_REC{});
        ShowItemDates(TERMINFO_REC{});
        return;
    }
    list.SetActiveCell(1, marked);
    const TERMINFO_REC& entry = m_display[static_cast<std::size_t>(marked - 1)];
    FillDetails(entry);
    ShowItemDates(entry);
}

void CTermSelectDlg::FocusEntry(term_select::Entry entry) {
    using term_select::Entry;
    // Entries without a matching field map to 0 and leave the focus where it is. A disabled field
    // is skipped as well.
    const int id = entry == Entry::IdPrefix   ? IDC_ID_PREFIX
                   : entry == Entry::IdNumber ? IDC_ID_NUMBER
                   : entry == Entry::Name     ? IDC_NAME
                                              : 0;
    if (id != 0 && GetDlgItem(id)->IsWindowEnabled()) {
        GotoDlgCtrl(id);
    }
}

void CTermSelectDlg::FillDetails(const TERMINFO_REC& entry) {
    Untracked([&] {
        const std::string& id = entry.TERM_ID;
        // The ID splits into a 2-character prefix and a 6-character number, so "01000123" gives
        // "01" and "000123". An ID of 2 characters or fewer leaves the number empty.
        SetDlgItemText(IDC_ID_PREFIX, id.substr(0, 2));
        SetDlgItemText(IDC_ID_NUMBER, id.size() > 2 ? id.substr(2, 6) : std::string());
        SetDlgItemText(IDC_NAME, entry.TERM_NAME);
        SetDlgItemText(IDC_TENANT, entry.TENANTO_ID);
        m_mode->SetCurSel(entry.TUHO_MODE);
    });
}

// Turns a YYYYMMDDhhmmss stamp into "YYYY/MM/DD hh:mm:ss", so "20060301235959" gives "2006/03/01
// 23:59:59". Parts beyond the end of a shorter stamp print as blanks of their width, and an empty
// stamp gives an empty cell.
std::string CTermSelectDlg::StampText(const std::string& stamp) {
    if (stamp.empty()) {
        return {};
    }
    const auto part = [&](std::size_t at, std::size_t n) {
        return at < stamp.size() ? stamp.substr(at, n) : "";
    };
    return text::StrPrintf("%-4.4s/%-2.2s/%-2.2s %-2.2s:%-2.2s:%-2.2s", part(0, 4).c_str(),
                           part(4, 2).c_str(), part(6, 2).c_str(), part(8, 2).c_str(), part(10, 2).c_str(),
                           part(12, 2).c_str());
}

void CTermSelectDlg::ShowItemDates(const TERMINFO_REC& entry) {
    ui::CSpreadSheet& items = Items();
    int count = kItemRows;
    // Modes 2 and 3 have all 19 items, so rows 15 to 19 turn white and all 19 dates are written.
    // Other modes have 14 items: the dates of rows 14 to 19 are cleared, rows 15 to 19 turn grey,
    // and only rows 1 to 14 are filled again.
    if (entry.TUHO_MODE == 2 || entry.TUHO_MODE == 3) {
        for (int r = 15; r <= kItemRows; ++r) {
            items.SetRowColors(r, kWhite, -1);
        }
    } else {
        for (int r = 14; r <= kItemRows; ++r) {
            for (int c = 2; c <= 4; ++c) {
                items.SetCellText(c, r, "");
            }
        }
        for (int r = 15; r <= kItemRows; ++r) {
            items.SetRowColors(r, kGrey, -1);
        }
        count = 14;
    }
    for (int i = 0; i < count; ++i) {
        // Maps a LAST_UPDATE index to a grid row: 0 to 13 go to rows 1 to 14, 14 goes to row 18,
        // 15 to 17 go to rows 15 to 17, and 18 goes to row 19. The read and write dates are the
        // same on every row.
        const int row = i < 14 ? i + 1 : (i == 14 ? 18 : (i == 18 ? 19 : i));
        items.SetCellText(2, row, StampText(entry.LAST_UPDATE[static_cast<std::size_t>(i)]));
        items.SetCellText(3, row, StampText(entry.LAST_READDATE));
        items.SetCellText(4, row, StampText(entry.LAST_WRITEDATE));
    }
}

void CTermSelectDlg::OnLeaveRowSpreadTermlist(int newRow, bool& cancel) {
    // Row moves made while tracking is off, such as during fills and redraws, pass without any
    // action.
    if (m_bTracking == 0) {
        return;
    }
    // A pending edit vetoes the move, so the details on screen stay the ones being edited.
    if (m_bModified != 0) {
        WriteDebugLog("### データ変更(%s)　### ", 1, "OnLeaveRowSpreadTermlist");
        cancel = true;
        return;
    }
    Untracked([&] {
        SetDlgItemText(IDC_ID_PREFIX, "");
        SetDlgItemText(IDC_ID_NUMBER, "");
        // A move outside the list, either to no row or past the size of m_display, blanks the
        // details and the update dates.
        if (newRow < 1 || newRow > static_cast<int>(m_display.size())) {
            SetDlgItemText(IDC_NAME, "");
            SetDlgItemText(IDC_TENANT, "");
            m_mode->SetCurSel(0);
            for (int r = 1; r <= kItemRows; ++r) {
                Items().SetCellText(2, r, "");
            }
            return;
        }
        const TERMINFO_REC& entry = m_display[static_cast<std::size_t>(newRow - 1)];
        FillDetails(entry);
        ShowItemDates(entry);
    });
}

// ---- Search ----

void CTermSelectDlg::OnSearch() {
    // The typed search IDs are zero-padded before the query, just as the kill-focus handlers pad
    // them.
    const std::string prefix = Padded(m_editSearchPrefix.GetWindowText(), "%02d");
    const std::string number = Padded(m_editSearchNumber.GetWindowText(), "%06d");
    ShowSearchResult(prefix, number, GetDlgItem(IDC_SEARCH_NAME)->GetWindowText());
}

void CTermSelectDlg::ShowSearchResult(const std::string& prefix, const std::string& number,
                                      const std::string& namePart) {
    const ui::WaitCursor wait;
    // m_display is cleared and refilled with the matches, while the work list keeps the full list.
    std::fill(m_display.begin(), m_display.end(), TERMINFO_REC{});
    const int found = CTermInfoTable().ListTerminals(m_display, prefix, number, namePart);
    if (found < 0) {
        return;
    }
    // Matches that the work list lacks are added to it.
    JoinTermList(m_display.first(static_cast<std::size_t>(found)));
    ui::CSpreadSheet& list = List();
    list.SetRowCount(found);
    EnableRowKeys(found > 0);
    Untracked([&] {
        if (found > 0) {
            FillDetails(m_display[0]);
            return;
        }
        // With no match the name and tenant are cleared, and the ID fields are cleared only when
        // PcMode is 0.
        SetDlgItemText(IDC_NAME, "");
        SetDlgItemText(IDC_TENANT, "");
        if (Settings.PcMode == 0) {
            SetDlgItemText(IDC_ID_PREFIX, "");
            SetDlgItemText(IDC_ID_NUMBER, "");
        }
    });
    for (int r = 1; r <= found; ++r) {
        const TERMINFO_REC& entry = m_display[static_cast<std::size_t>(r - 1)];
        list.SetCellText(1, r, term_select::DisplayId(entry.TERM_ID));
        list.SetCellText(2, r, entry.TERM_NAME);
    }
    list.SetActiveCell(1, 1);
    // With no match, m_display[0] is the blank record, so this clears the dates.
    ShowItemDates(m_display[0]);
    list.SetActiveCell(1, 1);
    // From here on, ShowTermList leaves the row count to the search and a deletion repeats the
    // search.
    m_bSearched = 1;
}

void CTermSelectDlg::OnSearchClear() {
    // This only empties the search fields and ends search mode. The grid keeps the last result
    // until the list is shown again.
    Untracked([&] {
        for (const int id : {IDC_SEARCH_PREFIX, IDC_SEARCH_NUMBER, IDC_SEARCH_NAME}) {
            SetDlgItemText(id, "");
        }
    });
    m_bSearched = 0;
}

// ---- Selecting ----

void CTermSelectDlg::OnSelect() {
    const int row = ActiveRow();
    if (row < 1) {
        return;
    }
    // A notice means the switch was not made, and the screen stays open to show it. Success closes
    // the screen with IDOK.
    if (const auto notice =
            term_select::SwitchCurrentTerminal(m_display[static_cast<std::size_t>(row - 1)])) {
        ui::MessageBox(this, notice->text, notice->caption, ui::mb::Ok | notice->icon);
        return;
    }
    EndDialog(ui::IDOK);
}

// ---- Editing ----

void CTermSelectDlg::OnNew() {
    // m_bNewMode makes the next save register a terminal instead of renaming one. The ID, tenant
    // and copy controls open for input.
    m_bNewMode = 1;
    for (const int id : {IDC_TENANT, IDC_ID_PREFIX, IDC_ID_NUMBER, IDC_COPY}) {
        EnableDlgItem(id, true);
    }
    // The emptied tenant and name count as changes, also where they were empty already (an edit given its
    // own text again reports no change), so their handlers are run here.
    Untracked([&] {
        for (const int id : {IDC_ID_PREFIX, IDC_ID_NUMBER, IDC_TENANT, IDC_NAME}) {
            SetDlgItemText(id, "");
        }
    });
    OnChangeEditTntid();
    OnChangeEditName();
    EnableDlgItem(IDC_MODE, true);
    // A new terminal starts in mode 0.
    m_mode->SetCurSel(0);
    GotoDlgCtrl(IDC_ID_PREFIX);
}

void CTermSelectDlg::OnChangeEditName() {
    // Changes made while tracking is off are the program's own fills and not edits.
    if (m_bTracking != 0) {
        MarkModified("OnChangeEditName");
    }
}

void CTermSelectDlg::OnChangeEditTntid() {
    if (m_bTracking == 0) {
        return;
    }
    // A lone "." in the tenant is wiped and does not count as an edit.
    if (m_editTenant.GetWindowText() == ".") {
        m_editTenant.SetWindowText("");
        return;
    }
    MarkModified("OnChangeEditTntid");
    // m_bTenantEdited lets the kill-focus handler reformat the tenant.
    m_bTenantEdited = 1;
}

void CTermSelectDlg::MarkModified(const char* handler) {
    // For a user with authority, a pending edit enables Save and disables selecting, printing,
    // deleting, New and search until the edit is saved or cancelled. Without authority, only the
    // log entry and the flag are set.
    if (MayRegister()) {
        EnableDlgItem(IDC_SAVE, true);
        for (const int id : {IDC_DELETE, IDC_NEW, IDC_SELECT, IDC_PRINT, IDC_SEARCH, IDC_SEARCH_PREFIX,
                             IDC_SEARCH_NUMBER, IDC_SEARCH_NAME, IDC_SEARCH_CLEAR}) {
            EnableDlgItem(id, false);
        }
        SetCancelLabel(true);
    }
    WriteDebugLog("### データ変更(%s)　### ", 1, handler);
    m_bModified = 1;
}

void CTermSelectDlg::OnKillfocusEditTntid() {
    // LeftTenant reformats the tenant only after it has been edited.
    if (m_bTenantEdited == 0) {
        return;
    }
    m_editTenant.SetWindowText(term_select::LeftTenant(m_editTenant.GetWindowText()));
}

// ---- Saving ----

void CTermSelectDlg::EnableBrowsing(bool idFieldsToo) {
    // Releases the lock that MarkModified set, once a save or deletion has finished. idFieldsToo
    // also closes the fields that OnNew opened. Users without authority never had the lock, so
    // nothing is done for them.
    if (!MayRegister()) {
        return;
    }
    for (const int id : {IDC_SAVE, IDC_COPY}) {
        EnableDlgItem(id, false);
    }
    if (idFieldsToo) {
        for (const int id : {IDC_ID_PREFIX, IDC_ID_NUMBER, IDC_MODE, IDC_TENANT}) {
            EnableDlgItem(id, false);
        }
    }
    for (const int id :
         {IDC_NEW, IDC_SEARCH, IDC_SEARCH_CLEAR, IDC_SEARCH_PREFIX, IDC_SEARCH_NUMBER, IDC_SEARCH_NAME}) {
        EnableDlgItem(id, true);
    }
    EnableRowKeys(List().GetRowCount() > 0);
    SetCancelLabel(false);
}

void CTermSelectDlg::OnSave() {
    WriteDebugLog("### 保存押下開始(%s)　### ", 1, "OnSave");
    // A single stamp serves both the check and the record's update date.
    const std::string stamp = FormatNowCompact();
    const ui::WaitCursor wait;
    TERMINFO_REC rec;
    m_opeLog = OpeLogEntry{};
    const bool isNew = m_bNewMode != 0;
    int row = 0;
    // A rename starts from the active row's record and a new terminal from an empty one. A rename
    // with no active row ends before anything changes.
    if (!isNew) {
        row = ActiveRow();
        if (row < 1) {
            return;
        }
        rec = m_display[static_cast<std::size_t>(row - 1)];
    }
    const term_select::TermInput input{m_editIdPrefix.GetWindowText(), m_editIdNumber.GetWindowText(),
                                       m_editTenant.GetWindowText(), GetDlgItem(IDC_NAME)->GetWindowText(),
                                       std::max(m_mode->GetCurSel(), 0)};
    // The check runs against the work list, limited to TermCount entries, so it sees every
    // registered terminal, including those a search hides.
    const std::span<const TERMINFO_REC> registered = TermListWorkEntries().first(
        static_cast<std::size_t>(std::clamp<int>(TermCount, 0, static_cast<int>(kTermListCapacity))));
    // A refusal is shown and the focus moves to the field it names. Nothing is saved or logged.
    if (const auto refusal = term_select::CheckInput(input, isNew, registered, stamp, rec)) {
        ui::MessageBox(this, refusal->text, refusal->caption, ui::mb::Ok | refusal->icon);
        FocusEntry(refusal->entry);
        return;
    }
    // The log entry starts as OK and becomes NG only when the save fails.
    m_opeLog.Kind = OpeTerminalRegistration;
    m_opeLog.Detail = text::StrPrintf("更新(送信機ID:%-8.8s)", rec.TERM_ID.c_str());
    m_opeLog.Operator = CurrentUser.USER_NAME;
    m_opeLog.Result = OpeResultOk;

    std::string copySource;
    // A copy source applies only to a new terminal. Its mode is taken from the work list, or 0
    // when the ID is not found there, and it must be in the same mode group as the new record.
    if (isNew && !m_strCopySource.empty()) {
        const auto source = std::find_if(registered.begin(), registered.end(),
                                         [&](const TERMINFO_REC& r) { return r.TERM_ID == m_strCopySource; });
        const int sourceMode = source != registered.end() ? source->TUHO_MODE : 0;
        if (!term_select::SameModeGroup(sourceMode, rec.TUHO_MODE)) {
            ui::MessageBox(this, "対象機種が異なるデータはコピー元として選択できません。", "選択",
                           ui::mb::Ok | ui::mb::IconError);
            return;
        }
        const std::string question = text::StrPrintf(
            "コピー元(ID:%s)が選択されていますが、コピーを実行しますか？", m_strCopySource.c_str());
        // Answering No drops the copy source and ends the save with the edit still pending.
        if (ui::MessageBox(this, question, "確認", ui::mb::YesNo | ui::mb::IconQuestion) != ui::IDYES) {
            m_strCopySource.clear();
            return;
        }
        copySource = m_strCopySource;
    }

    RedrawWindow();
    const bool hasCurrent = !CurrentTerminal.TERM_ID.empty();
    // The current terminal's database connection is closed while the save works and reopened
    // afterwards.
    if (hasCurrent) {
        CDbAccess::DisconnectTermDb();
    }
    std::optional<term_select::Notice> failure;
    if (isNew) {
        failure = term_select::RegisterTerminal(rec, copySource, m_registerServices);
        if (!failure) {
            Untracked([&] {
                for (const int id : {IDC_SEARCH_PREFIX, IDC_SEARCH_NUMBER, IDC_SEARCH_NAME}) {
                    SetDlgItemText(id, "");
                }
            });
            m_bSearched = 0;
            // On success, the display list is rebuilt from the work list plus the new record and
            // sorted over TermCount + 1 entries. For example, with TermCount 4, rec goes to index
            // 4, five entries are sorted and TermCount becomes 5.
            const std::span<TERMINFO_REC> work = TermListWorkEntries();
            std::copy(work.begin(), work.end(), m_display.begin());
            m_display[static_cast<std::size_t>(TermCount)] = rec;
            SortTerminalList(m_display, TermCount + 1);
            ++TermCount;
        }
    } else {
        // A rename stamps the first update date, then updates its grid row and every work-list
        // entry with the same ID, stopping at the first blank entry.
        rec.LAST_UPDATE[0] = stamp;
        failure = term_select::RenameTerminal(rec);
        if (!failure) {
            m_display[static_cast<std::size_t>(row - 1)] = rec;
            for (TERMINFO_REC& entry : TermListWorkEntries()) {
                if (entry.TERM_ID.empty()) {
                    break;
                }
                if (entry.TERM_ID == rec.TERM_ID) {
                    entry.TERM_NAME = rec.TERM_NAME;
                }
            }
        }
    }
    // A save that failed half way may still hold the connection on the terminal it worked on: whatever the
    // outcome, the connection goes back to the current terminal, or stays closed when none is current.
    CDbAccess::DisconnectTermDb();
    if (failure) {
        ui::MessageBox(this, failure->text, failure->caption, ui::mb::Ok | failure->icon);
        m_opeLog.Result = OpeResultNg;
    } else {
        // Tracking is turned off so that the row-change handler, which refuses moves while
        // m_bModified is still set, lets ShowTermList move to the saved terminal.
        m_bTracking = 0;
        ShowTermList(rec.TERM_ID);
        EnableBrowsing(true);
    }

    if (hasCurrent) {
        CDbAccess::ConnectTermDb(CurrentTerminal.TERM_ID);
    }
    // The operation log is written for a failed save as well as a successful one.
    WriteOperationLog(&m_opeLog);
    // Saving the current terminal also refreshes its program-wide name and record.
    if (!failure && rec.TERM_ID == CurrentTerminal.TERM_ID) {
        CurrentTermName = rec.TERM_NAME;
        CurrentTerminal = rec;
    }
    // The edit flags reset whatever the outcome, and tracking resumes.
    m_strCopySource.clear();
    m_bNewMode = m_bModified = m_bTenantEdited = 0;
    m_bTracking = 1;
}

// ---- Deleting ----

void CTermSelectDlg::OnDelete() {
    m_opeLog = OpeLogEntry{};
    const int row = ActiveRow();
    if (row < 1) {
        return;
    }
    // No is the default button, so pressing Enter does not delete.
    if (ui::MessageBox(this, "選択中の送信機を削除します。よろしいですか？", "削除",
                       ui::mb::YesNo | ui::mb::IconQuestion | ui::mb::DefaultButton2) != ui::IDYES) {
        return;
    }
    const std::size_t n = static_cast<std::size_t>(row - 1);
    const std::string termId = m_display[n].TERM_ID;
    m_opeLog.Kind = OpeTerminalRegistration;
    m_opeLog.Detail = text::StrPrintf("削除(送信機ID:%s)", termId.c_str());
    m_opeLog.Operator = CurrentUser.USER_NAME;
    // Only deleting the current terminal closes its database connection, and the connection is not
    // reopened because that terminal is gone.
    const bool isCurrent = termId == CurrentTerminal.TERM_ID;
    if (isCurrent) {
        CDbAccess::DisconnectTermDb();
    }
    // A failed deletion logs NG and leaves the lists and flags unchanged.
    if (!term_select::DeleteTerminal(termId)) {
        m_opeLog.Result = OpeResultNg;
        ui::MessageBox(this, "送信機登録情報テーブルの削除に失敗しました。", "削除",
                       ui::mb::Ok | ui::mb::IconError);
        WriteOperationLog(&m_opeLog);
        return;
    }
    // A deleted current terminal is cleared from the program-wide state and from the header.
    if (isCurrent) {
        CurrentTermDisplayId.clear();
        CurrentTermName.clear();
        SetDlgItemText(IDC_CUR_ID, "");
        SetDlgItemText(IDC_CUR_NAME, "");
        CurrentTerminal = TERMINFO_REC{};
    }
    // Shifts the following entries down by one and blanks the last slot, which keeps the entries
    // packed with blanks at the end.
    const auto removeAt = [](std::span<TERMINFO_REC> list, std::size_t at) {
        std::move(list.begin() + static_cast<std::ptrdiff_t>(at) + 1, list.end(),
                  list.begin() + static_cast<std::ptrdiff_t>(at));
        list.back() = TERMINFO_REC{};
    };
    // With only one row, the whole display list is blanked instead of shifted.
    if (List().GetRowCount() == 1) {
        std::fill(m_display.begin(), m_display.end(), TERMINFO_REC{});
    } else {
        removeAt(m_display, n);
    }
    // The work list loses the terminal by ID, because after a search its position there differs
    // from its grid row.
    const std::span<TERMINFO_REC> work = TermListWorkEntries();
    const auto it =
        std::find_if(work.begin(), work.end(), [&](const TERMINFO_REC& r) { return r.TERM_ID == termId; });
    if (it != work.end()) {
        removeAt(work, static_cast<std::size_t>(it - work.begin()));
        --TermCount;
    }
    m_bTracking = 0;
    m_bModified = 0;
    EnableBrowsing(false);
    // After a search the search is repeated to redraw. Otherwise the list is redrawn with the
    // entry just above the deleted one marked: deleting row 3 (n 2) marks m_display[1], which is
    // row 2, and deleting row 1 marks row 1.
    if (m_bSearched != 0) {
        OnSearch();
    } else {
        ShowTermList(n >= 1 ? m_display[n - 1].TERM_ID : std::string());
    }
    if (List().GetRowCount() == 0) {
        // No row is left to show: nothing of the deleted terminal stays in the fields.
        FillDetails(TERMINFO_REC{});
    }
    // The log is written as OK only after the lists have been redrawn.
    m_opeLog.Result = OpeResultOk;
    m_bTracking = 1;
    m_bNewMode = 0;
    WriteOperationLog(&m_opeLog);
}

// ---- Copy source, print, help ----

void CTermSelectDlg::OnCopy() {
    CCopySourceDlg dlg;
    dlg.m_nTitleMode = 0;
    dlg.m_bSelected = 0;
    dlg.m_strTermId.clear();
    dlg.DoModal();
    // Only a selection the dialog confirms (m_bSelected 1) replaces the copy source. OnSave uses
    // it once and then clears it.
    if (dlg.m_bSelected == 1) {
        m_strCopySource = dlg.m_strTermId;
    }
}

void CTermSelectDlg::OnPrint() {
    OpenTermScreen(TermScreen::PrintTerminals, *this);
    // After printing, when a terminal is current, its database connection is closed and reopened
    // on it.
    if (!CurrentTerminal.TERM_ID.empty()) {
        CDbAccess::DisconnectTermDb();
        CDbAccess::ConnectTermDb(CurrentTerminal.TERM_ID);
    }
}

void CTermSelectDlg::OnHelp() {
    OpenHelpPage(this, kScreen);
}

// ---- Cancel, keys, end ----

void CTermSelectDlg::OnCancel() {
    // Without a pending edit, Escape closes the screen with IDCANCEL.
    if (m_bModified == 0) {
        EndDialog(ui::IDCANCEL);
        return;
    }
    if (ui::MessageBox(this, "変更をキャンセルします。よろしいですか？", "確認",
                       ui::mb::YesNo | ui::mb::IconQuestion) != ui::IDYES) {
        return;
    }
    // A confirmed cancel releases the lock as EnableBrowsing(true) would, then reloads the active
    // row's details or empties the fields when there is no row.
    m_bTracking = m_bModified = m_bTenantEdited = 0;
    for (const int id : {IDC_COPY, IDC_SAVE, IDC_ID_PREFIX, IDC_ID_NUMBER, IDC_MODE, IDC_TENANT}) {
        EnableDlgItem(id, false);
    }
    for (const int id :
         {IDC_NEW, IDC_SEARCH, IDC_SEARCH_PREFIX, IDC_SEARCH_NUMBER, IDC_SEARCH_NAME, IDC_SEARCH_CLEAR}) {
        EnableDlgItem(id, true);
    }
    EnableRowKeys(List().GetRowCount() > 0);
    m_strCopySource.clear();
    SetCancelLabel(false);
    if (const int row = ActiveRow(); row >= 1) {
        FillDetails(m_display[static_cast<std::size_t>(row - 1)]);
    } else {
        Untracked([&] {
            for (const int id : {IDC_ID_PREFIX, IDC_ID_NUMBER, IDC_NAME, IDC_TENANT}) {
                SetDlgItemText(id, "");
            }
        });
    }
    m_bTracking = 1;
    m_bNewMode = 0;
}

bool CTermSelectDlg::PreTranslateMessage(const ui::KeyMessage& message) {
    if (message.key == ui::Key::Enter) {
        // Enter walks the entry fields; elsewhere it keeps its default action.
        const bool fresh = m_bNewMode != 0;
        // idStart is where Enter wraps to during a new entry: the ID prefix when PcMode is 0,
        // otherwise 0.
        const int idStart = fresh ? (Settings.PcMode == 0 ? IDC_ID_PREFIX : 0) : 0;
        int next = -1;
        switch (message.focusId) {
            case IDC_SEARCH_PREFIX:
                next = message.shift ? IDC_NAME : IDC_SEARCH_NUMBER;
                break;
            case IDC_SEARCH_NUMBER:
                next = message.shift ? IDC_SEARCH_PREFIX : IDC_SEARCH_NAME;
                break;
            case IDC_SEARCH_NAME:
                next = message.shift ? IDC_SEARCH_NUMBER : (fresh ? idStart : IDC_TENANT);
                break;
            case IDC_ID_PREFIX:
                next = message.shift ? (fresh ? IDC_NAME : IDC_SEARCH_NAME) : IDC_ID_NUMBER;
                break;
            case IDC_ID_NUMBER:
                next = message.shift ? IDC_ID_PREFIX : IDC_TENANT;
                break;
            case IDC_TENANT:
                next = message.shift ? (fresh ? (Settings.PcMode == 0 ? IDC_ID_NUMBER : 0) : IDC_SEARCH_NAME)
                                     : IDC_NAME;
                break;
            case IDC_NAME:
                next = message.shift ? IDC_TENANT : (fresh ? idStart : IDC_SEARCH_PREFIX);
                break;
            default:
                break;
        }
        // next -1 means the focus is not an entry field, so Enter takes its default action. 0
        // swallows Enter without moving, and any other value moves the focus there. Outside a new
        // entry, Enter walks search prefix, search number, search name, tenant, name and back to
        // search prefix, and Shift walks that order backwards.
        if (next >= 0) {
            if (next > 0) {
                GotoDlgCtrl(next);
            }
            return true;
        }
    }
    return ui::Dialog::PreTranslateMessage(message);
}

void CTermSelectDlg::DestroyWindow() {
    // The program-wide list is complete again once the screen is gone.
    if (Widget() != nullptr && !m_listRestored && !m_display.empty()) {
        const std::span<TERMINFO_REC> work = TermListWorkEntries();
        std::copy(work.begin(), work.end(), m_display.begin());
        m_listRestored = true;
    }
    ui::Dialog::DestroyWindow();
}
