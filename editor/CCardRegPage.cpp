/*
 * Edits the current terminal's four card lists (customer, patrol, master and maintenance), one
 * grid per tab. Beside the customer grid, a guard-destination checkbox grid edits the selected
 * row's area columns; beside the master grid, a group checkbox grid edits its group columns. Each
 * list is loaded the first time its tab is shown, and typing, deletes, automatic issue and reader
 * reads mark per-list and per-row changed flags. A save validates the changed lists, writes each
 * one through SaveCardList, logs it and reloads it. The card reader thread posts status and read
 * records to the page only while it is shown and attached, and events_ keeps grid handlers quiet
 * while code fills the grids.
 */
#include "editor/CCardRegPage.h"

#include <algorithm>

#include "cards/CCardAutoIssueDlg.h"
#include "cards/CCardReaderTh.h"
#include "cards/CardListLoader.h"
#include "cards/CardListSaver.h"
#include "core/AppState.h"
#include "core/ConfirmSaveChanges.h"
#include "core/ControlIds.h"
#include "core/OperationLog.h"
#include "db/CTermInfoTable.h"
#include "db/TermList.h"
#include "db/tables/CardCaches.h"
#include "db/tables/CardNoTable.h"
#include "db/tables/GroupCaches.h"
#include "db/tables/GuardDestCache.h"
#include "editor/GridLook.h"
#include "platform/text/Text.h"
#include "platform/ui/FillGuard.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WaitCursor.h"
#include "print/PrintByKind.h"

using namespace cards;

namespace {

constexpr int kHelpNumber = 25;
// Item number passed to SetItemUpdateDate after each successful list save.
constexpr int kItemCards = 11;
// The print kind is this plus the tab index, so the second tab prints kind 15.
constexpr int kPrintFirstKind = 14;  // customer; patrol, master and maintenance follow
// Colours for the reader status label, chosen in SetStatus from the status text.
constexpr std::uint32_t kBlue = 0xFF0000;
constexpr std::uint32_t kRed = 0x0000FF;
constexpr std::uint32_t kBlack = 0x000000;
// Indexed by list; the chosen text becomes the operation-log detail in SaveList.
const char* const kDetails[kLists] = {"顧客カード登録", "巡回カード登録", "マスタカード登録",
                                      "保守カード登録"};
// Index 0 (blank) means no group, 1 selects tenant groups and 2 patrol groups in ShowMasterGroups;
// the same three texts fill the master grid's kind drop-down, and GroupKindOf maps a cell's text
// back to the index.
const char* const kGroupKinds[] = {"  ", "テナント", "巡回"};

// The customer and master grids share the left area with the guard and group grids on their right,
// while the patrol and maintenance grids take the full width; the hidden ones are swapped in by
// SelectTab.
ui::DialogTemplate CardRegTemplate() {
    using ui::ControlKind;
    namespace st = ui::style;
    using P = CCardRegPage;
    ui::DialogTemplate t;
    t.id = 190;
    t.cx = 421;
    t.cy = 398;
    t.font = ui::FontDesc{"ＭＳ ゴシック", 10};
    t.style = ui::dialog_style::Child;
    t.controls = {
        {-1, ControlKind::GroupBox, "", 4, 2, 413, 360, 0},
        {-1, ControlKind::Label, "物件ＩＤ", 14, 14, 40, 12, st::CenterV},
        {ids::IDC_TERM_ID, ControlKind::Label, "", 56, 13, 70, 14, st::Sunken | st::CenterV},
        {-1, ControlKind::Label, "物件名称", 136, 14, 40, 12, st::CenterV},
        {ids::IDC_TERM_NAME, ControlKind::Label, "", 178, 13, 230, 14, st::Sunken | st::CenterV},
        {-1, ControlKind::Label, "カード運用モード", 14, 34, 72, 12, st::CenterV},
        {P::IDC_OPE_MODE, ControlKind::ComboBox, "", 88, 33, 90, 80, 0},
        {-1, ControlKind::Label, "カードリーダ接続", 190, 34, 72, 12, st::CenterV},
        {P::IDC_READER, ControlKind::ComboBox, "", 264, 33, 44, 60, 0},
        {P::IDC_STATUS, ControlKind::Label, "-----", 318, 33, 60, 14, st::Sunken | st::CenterV},
        {P::IDC_TAB, ControlKind::Tab, "", 10, 52, 401, 290, 0},
        {P::IDC_CUSTOMER_GRID, ControlKind::Grid, "", 16, 70, 251, 266, 0},
        {P::IDC_GUARD_GRID, ControlKind::Grid, "", 273, 70, 133, 266, 0},
        {P::IDC_ALL_DEST, ControlKind::CheckBox, "全警備先", 292, 346, 70, 12, 0},
        {P::IDC_PATROL_GRID, ControlKind::Grid, "", 16, 70, 390, 266, st::Hidden},
        {P::IDC_MASTER_GRID, ControlKind::Grid, "", 16, 70, 251, 266, st::Hidden},
        {P::IDC_GROUP_GRID, ControlKind::Grid, "", 273, 70, 133, 266, st::Hidden},
        {P::IDC_MAINT_GRID, ControlKind::Grid, "", 16, 70, 390, 266, st::Hidden},
        {ids::IDC_SAVE, ControlKind::Button, "F2：保存", 8, 370, 66, 18, 0},
        {P::IDC_DELETE, ControlKind::Button, "F4：削除", 76, 370, 66, 18, 0},
        {P::IDC_AUTO_ISSUE, ControlKind::Button, "自動発行", 144, 370, 66, 18, 0},
        {ids::IDC_PRINT, ControlKind::Button, "F9：印刷", 212, 370, 66, 18, 0},
        {ids::IDC_HELP, ControlKind::Button, "F12：ﾍﾙﾌﾟ", 280, 370, 66, 18, 0},
        {ui::IDCANCEL, ControlKind::Button, "ESC：ｷｬﾝｾﾙ", 348, 370, 66, 18, 0},
    };
    return t;
}

// Error box with only an OK button, used for read, reader, limit and save failures.
void Box(const ui::Window* owner, const std::string& text, const char* caption) {
    ui::MessageBox(owner, text, caption, ui::mb::Ok | ui::mb::IconError);
}

// Row -1 selects every row of the column, so the lock covers the whole column; the selection stays
// changed, so callers that set cell kinds afterwards reselect first.
void Lock(ui::CSpreadSheet& grid, int col, bool locked) {
    grid.SelectColumn(col);
    grid.SelectRow(-1);
    grid.SetLocked(locked);
}

// Any other text, including the blank entry or an unknown one, yields 0 (no group).
int GroupKindOf(const std::string& text) {
    if (text == kGroupKinds[1])
        return 1;
    if (text == kGroupKinds[2])
        return 2;
    return 0;
}

// Index of a list's last data column, also used as its grid's column count: customer rows end with
// the area columns, master rows with the group columns, and patrol and maintenance rows with the
// personal code.
int LastColumn(int list) {
    switch (list) {
        case kCardListKokyaku:
            return kColFirstArea + kAreas - 1;
        case kCardListMaster:
            return kColFirstGroup + kGroups - 1;
        default:
            return kColPersonal;
    }
}

// True for an empty string too, so groups with an empty or all-underscore name are left out of the
// group grid.
bool OnlyUnderscores(const std::string& s) {
    return s.find_first_not_of('_') == std::string::npos;
}

}  // namespace

CCardRegPage::CCardRegPage() : CEditorPage(CardRegTemplate(), kHelpNumber, -1) {
    using namespace ui::key_flag;
    // IfEnabled keeps F2 and F4 from acting while their buttons are disabled, for example for a
    // view-only user.
    SetKeys({{ui::Key::F2, ids::IDC_SAVE, IfEnabled | Swallow | FocusButton},
             {ui::Key::F4, IDC_DELETE, IfEnabled | Swallow | FocusButton},
             {ui::Key::F9, ids::IDC_PRINT, Swallow | FocusButton},
             {ui::Key::F12, ids::IDC_HELP, Swallow},
             {ui::Key::Escape, ui::IDCANCEL, Swallow},
             {ui::Key::Enter, ui::kFocusedButton}});
    HoldRightButton({IDC_CUSTOMER_GRID, IDC_PATROL_GRID, IDC_MASTER_GRID, IDC_MAINT_GRID}, false);
    MapCommand(IDC_DELETE, ui::Notify::Clicked, [this] { OnDelete(); });
    MapCommand(IDC_AUTO_ISSUE, ui::Notify::Clicked, [this] { OnAutoIssue(); });
    MapCommand(IDC_ALL_DEST, ui::Notify::Clicked, [this] { OnAllDestinations(); });
    MapCommand(IDC_TAB, ui::Notify::SelChange, [this] { OnTabChange(); });
    const std::array<int, kLists> gridIds{IDC_CUSTOMER_GRID, IDC_PATROL_GRID, IDC_MASTER_GRID,
                                          IDC_MAINT_GRID};
    // Each card grid's handlers capture its list index by value, so a single handler serves all
    // four grids; typing and cell changes go to OnCellChange, and leaving a cell goes to
    // OnLeaveCell.
    for (int list = 0; list < kLists; ++list) {
        const int id = gridIds[static_cast<std::size_t>(list)];
        for (const ui::GridEvent event : {ui::GridEvent::EditTextChanged, ui::GridEvent::CellChanged})
            MapGridEvent(id, event, [this, list](ui::GridEventArgs& e) { OnCellChange(list, e.col, e.row); });
        MapGridEvent(id, ui::GridEvent::LeavingCell,
                     [this, list](ui::GridEventArgs& e) { OnLeaveCell(list, e); });
    }
    MapGridEvent(IDC_GUARD_GRID, ui::GridEvent::ButtonClicked,
                 [this](ui::GridEventArgs& e) { OnGuardDestClick(e.row); });
    MapGridEvent(IDC_GROUP_GRID, ui::GridEvent::ButtonClicked,
                 [this](ui::GridEventArgs& e) { OnGroupClick(e.row); });
    MapMessage(WM_READER_STATUS, [this](ui::WParam w, ui::LParam) {
        OnReaderStatus(w);
        return 0;
    });
    // The reader's record arrives as a unique_ptr, so OnCardRead owns it.
    MapPayloadMessage<CardReadRecord>(WM_CARD_READ, [this](ui::WParam, std::unique_ptr<CardReadRecord> read) {
        OnCardRead(std::move(read));
    });
}

// A page that goes while attached lets the reader go: no card is posted to a window that is gone.
CCardRegPage::~CCardRegPage() {
    Attach(false);
}

// Any index other than the first three maps to the maintenance grid.
ui::CSpreadSheet& CCardRegPage::Grid(int list) const {
    switch (list) {
        case kCardListKokyaku:
            return *customer_;
        case kCardListJyunkai:
            return *patrol_;
        case kCardListMaster:
            return *master_;
        default:
            return *maint_;
    }
}

// The same context goes to loading, reading-target, validation and saving, so all of them see the
// page's card mode and the terminal's mode and ID together.
CardContext CCardRegPage::Context() const {
    return CardContext{PageCardOpMode, CurrentTerminal.TUHO_MODE, CurrentTerminal.TERM_ID};
}

// The flags start cleared so that SelectTab(0) below loads the customer list; rowChanged_ is sized
// here with mode 0 and resized in SetupCardGrid to the terminal's real row count.
bool CCardRegPage::OnInitDialog() {
    const ui::FillGuard fill(*this);
    shown_ = false;
    loaded_.fill(false);
    changed_.fill(false);
    events_.fill(false);
    for (int list = 0; list < kLists; ++list)
        rowChanged_[static_cast<std::size_t>(list)].assign(static_cast<std::size_t>(ListRows(list, 0)),
                                                           false);
    ShowTerminalHeader();
    // The card-number table's usage counters start at zero for this page.
    for (CardNoEntry& e : CardNoTable)
        e.KokyakuUsed = e.JyunkaiUsed = e.HosyuUsed = 0;
    for (const char* mode : {"HITAGⅡ", "フェリカVorn標準", "フェリカ一般", "TypeA"})
        opeMode_->AddString(mode);
    // Both combos only display the card mode and reader setting; neither can be changed here.
    opeMode_->EnableWindow(false);
    reader_->AddString("なし");
    reader_->AddString("あり");
    reader_->SetCurSel(Settings.CardReader == 1 ? 1 : 0);
    reader_->EnableWindow(false);
    for (const char* label : {"顧客", "巡回", "マスタ", "保守"})
        tabs_->InsertItem(tabs_->GetItemCount(), label);
    SetupGrids();
    SelectTab(0, false);
    // The writing buttons go off for a view-only user; the grids themselves are locked in
    // LockColumns and SelectTab.
    if (IsViewOnly()) {
        EnableDlgItem(ids::IDC_SAVE, false);
        EnableDlgItem(IDC_DELETE, false);
        EnableDlgItem(IDC_AUTO_ISSUE, false);
    }
    return false;
}

// The guard and group grids get column count 1, meaning columns 0 (number) and 1 (name checkbox);
// they have no rows until SelectTab or ShowMasterGroups fills them.
void CCardRegPage::SetupGrids() {
    for (int list = 0; list < kLists; ++list)
        SetupCardGrid(list);
    for (ui::CSpreadSheet* grid : {&*guard_, &*group_}) {
        editor::StandardGridLook(*grid);
        grid->SetColumnCount(1);
        grid->SetRowCount(0);
        grid->SetColumnWidth(0, 4.0);
        grid->SetColumnWidth(1, 25.5);
        grid->SetCellText(0, 0, "No");
    }
    guard_->SetCellText(1, 0, "警備先名称");
    group_->SetCellText(1, 0, "グループ名称");
}

// Builds one card grid: the row count comes from the list and terminal mode, and columns 1 to the
// personal code get width, heading and maximum length (the No column gets no limit); area columns
// (customer) and group columns (master) are locked so they change only through the side grids.
void CCardRegPage::SetupCardGrid(int list) {
    ui::CSpreadSheet& grid = Grid(list);
    editor::StandardGridLook(grid);
    const int rows = ListRows(list, CurrentTerminal.TUHO_MODE);
    grid.SetColumnCount(LastColumn(list));
    grid.SetRowCount(rows);
    struct Column {
        const char* heading;
        double width;
        int maxLength;
    };
    const Column columns[] = {{"No", 5.0, 0},         {"ｼﾘｱﾙNo", 9.0, 8},   {"カードID", 17.5, 18},
                              {"操作者名", 15.0, 16}, {"暗証番号", 9.0, 8}, {"パーソナルコード", 16.0, 3}};
    for (int c = 0; c <= kColPersonal; ++c) {
        grid.SetColumnWidth(c, columns[c].width);
        grid.SetCellText(c, 0, columns[c].heading);
        if (c > 0) {
            grid.SelectColumn(c);
            grid.SelectRow(-1);
            grid.SetMaxTextLength(columns[c].maxLength);
        }
    }
    // Row 7 is shown as "0007" in the customer list, "07" in maintenance and "007" in the patrol
    // and master lists.
    const char* rowFormat = list == kCardListKokyaku ? "%04d" : list == kCardListHosyu ? "%02d" : "%03d";
    for (int r = 1; r <= rows; ++r)
        grid.SetCellText(0, r, text::StrPrintf(rowFormat, r));
    if (list == kCardListKokyaku) {
        for (int a = 0; a < kAreas; ++a) {
            grid.SetColumnWidth(kColFirstArea + a, 3.0);
            grid.SetCellText(kColFirstArea + a, 0, text::StrPrintf("%02d", a + 1));
            Lock(grid, kColFirstArea + a, true);
        }
    }
    if (list == kCardListMaster) {
        grid.SetColumnWidth(kColGroupKind, 14.5);
        grid.SetCellText(kColGroupKind, 0, "グループ種別");
        grid.SelectColumn(kColGroupKind);
        grid.SelectRow(-1);
        grid.SetCellKind(ui::CellKind::List);
        grid.SetListItems(std::string(kGroupKinds[0]) + "\t" + kGroupKinds[1] + "\t" + kGroupKinds[2]);
        for (int g = 0; g < kGroups; ++g) {
            grid.SetColumnWidth(kColFirstGroup + g, 3.0);
            grid.SetCellText(kColFirstGroup + g, 0, text::StrPrintf("%02d", g + 1));
            Lock(grid, kColFirstGroup + g, true);
        }
    }
    // Resized to the grid's rows so MarkRow and ReadLists index the same rows.
    rowChanged_[static_cast<std::size_t>(list)].assign(static_cast<std::size_t>(rows), false);
}

// Personal codes are editable only for terminal modes 1 and 3. When the card mode keys by card ID,
// the serial column is locked except in the patrol and maintenance lists, and when it does not,
// the card ID column is locked instead. A view-only user gets the whole grid locked after that.
void CCardRegPage::LockColumns(int list) {
    ui::CSpreadSheet& grid = Grid(list);
    const int termMode = CurrentTerminal.TUHO_MODE;
    Lock(grid, kColPersonal, !(termMode == 1 || termMode == 3));
    const bool byId = KeyIsCardId(PageCardOpMode);
    const bool ownSerial = list == kCardListJyunkai || list == kCardListHosyu;
    Lock(grid, kColSerial, byId && !ownSerial);
    Lock(grid, kColCardId, !byId);
    if (IsViewOnly())
        editor::LockWholeGrid(grid);
}

// Hiding detaches the reader so no reads reach a hidden page. Showing refreshes the mode and
// header, enables automatic issue only in the FeliCa standard mode for a user who may write, and
// attaches only when the mode is not HITAG and the reader setting is 1.
void CCardRegPage::OnShowWindow(bool show) {
    if (!show) {
        shown_ = false;
        Attach(false);
        return;
    }
    shown_ = true;
    opeMode_->SetCurSel(PageCardOpMode);
    ShowTerminalHeader();
    EnableDlgItem(IDC_AUTO_ISSUE, PageCardOpMode == kOpeFeliCaStandard && !IsViewOnly());
    SetStatus("-----");
    if (PageCardOpMode != kOpeHitag && Settings.CardReader == 1)
        Attach(true);
    SelectTab(0, false);
}

// Does nothing when the state already matches or there is no reader thread. Start sends the page's
// handle and stop sends 0; a failed post records the page as detached either way, so attached_ is
// true only after a start was posted.
void CCardRegPage::Attach(bool on) {
    if (on == attached_ || CardReaderThread == nullptr)
        return;
    if (CardReaderThread->PostThreadMessage(on ? WM_READER_START : WM_READER_STOP, on ? Handle() : 0))
        attached_ = on;
    else
        attached_ = false;
}

// Only the two texts set by OnReaderStatus get colour; the initial dashes and any other text are
// black.
void CCardRegPage::SetStatus(const std::string& text) {
    status_->SetWindowText(text);
    status_->SetTextColor(text == "接続中" ? kBlue : text == "未接続" ? kRed : kBlack);
}

// Hides all seven controls, then shows the tab's grid plus its side controls. A tab whose events_
// flag is off gets loaded first; the flag is set only after loading, so handlers ignore the fill.
void CCardRegPage::SelectTab(int tab, bool focus) {
    for (const int id : {IDC_CUSTOMER_GRID, IDC_GUARD_GRID, IDC_PATROL_GRID, IDC_MASTER_GRID, IDC_GROUP_GRID,
                         IDC_MAINT_GRID, IDC_ALL_DEST})
        GetDlgItem(id)->ShowWindow(false);
    tab_ = tab;
    tabs_->SetCurSel(tab);
    std::vector<int> shown{Grid(tab).GetDlgCtrlID()};
    if (tab == kCardListKokyaku)
        shown = {IDC_CUSTOMER_GRID, IDC_GUARD_GRID, IDC_ALL_DEST};
    if (tab == kCardListMaster)
        shown = {IDC_MASTER_GRID, IDC_GROUP_GRID};
    for (const int id : shown)
        GetDlgItem(id)->ShowWindow(true);
    const auto t = static_cast<std::size_t>(tab);
    if (!events_[t]) {
        LoadList(tab);
        if (tab == kCardListKokyaku) {
            const ui::FillGuard fill(*this);
            // Guard row r shows cache entry r-1, so GuardCount must not exceed GuardDestCache's
            // size; column 1 becomes a checkbox captioned with the destination's name.
            guard_->SetRowCount(GuardCount);
            guard_->SelectColumn(1);
            guard_->SelectRow(-1);
            guard_->SetCellKind(ui::CellKind::CheckBox);
            for (int r = 1; r <= GuardCount; ++r) {
                const KEIBISAKI_REC& dest = GuardDestCache[static_cast<std::size_t>(r - 1)];
                guard_->SetCellText(0, r, dest.KEIBISAKI_NO);
                guard_->SelectRow(r);
                guard_->SetCheckCaption(dest.KEIBISAKI_RNAME);
            }
            if (IsViewOnly()) {
                EnableDlgItem(IDC_ALL_DEST, false);
                editor::LockWholeGrid(*guard_);
            }
            // Ticks the destinations of customer row 1, the row LoadList makes active.
            ShowCustomerAreas(1);
        }
        events_[t] = true;
    }
    if (focus)
        GotoDlgCtrl(Grid(tab).GetDlgCtrlID());
}

// Used after a validation or save failure to bring the user to the faulty cell; SetActiveCell
// takes the column first.
void CCardRegPage::ShowTabCell(int tab, int row, int column) {
    SelectTab(tab, true);
    Grid(tab).SetActiveCell(column, row);
}

// GetCurSel gives -1 with no selection, and reselecting the current tab is ignored.
void CCardRegPage::OnTabChange() {
    const int tab = tabs_->GetCurSel();
    if (tab >= 0 && tab != tab_)
        SelectTab(tab, true);
}

// A list already loaded is read again only when the reload flag for this terminal and list is
// raised. A failed read shows an empty list and leaves loaded_ false, so the next visit retries;
// columns are locked only after a successful read.
void CCardRegPage::LoadList(int list) {
    const auto l = static_cast<std::size_t>(list);
    if (loaded_[l] && !CardListReload.IsRaised(CurrentTerminal.TERM_ID, list))
        return;
    CardList rows;
    if (LoadCardList(list, Context(), rows) < 0) {
        loaded_[l] = false;
        ShowList(list, EmptyList(list, CurrentTerminal.TUHO_MODE));
        Box(this, ReadFailedMessage(list), "読込");
        return;
    }
    loaded_[l] = true;
    ShowList(list, rows);
    LockColumns(list);
    Grid(list).SetActiveCell(1, 1);
    if (list == kCardListMaster)
        ShowMasterGroups(1);
}

// Each filled row is cleared from column 1 to the last column before its values are written, so no
// cell from a previous row survives. List rows beyond the grid's row count are dropped, and grid
// rows beyond the list are left as they are.
void CCardRegPage::ShowList(int list, const CardList& rows) {
    const ui::FillGuard fill(*this);
    ui::CSpreadSheet& grid = Grid(list);
    const int last = LastColumn(list);
    for (std::size_t i = 0; i < rows.rows.size() && static_cast<int>(i) < grid.GetRowCount(); ++i) {
        const int r = static_cast<int>(i) + 1;
        const CardRow& row = rows.rows[i];
        for (int c = 1; c <= last; ++c)
            grid.SetCellText(c, r, "");
        grid.SetCellText(kColSerial, r, row.serial);
        grid.SetCellText(kColCardId, r, row.cardId);
        grid.SetCellText(kColName, r, row.name);
        grid.SetCellText(kColPin, r, row.pin);
        grid.SetCellText(kColPersonal, r, row.personal);
        const int firstMark = list == kCardListKokyaku ? kColFirstArea : kColFirstGroup;
        for (std::size_t m = 0; m < row.marks.size(); ++m)
            grid.SetCellText(firstMark + static_cast<int>(m), r, row.marks[m]);
        if (list == kCardListMaster)
            grid.SetCellText(kColGroupKind, r, kGroupKinds[std::clamp(row.groupKind, 0, 2)]);
    }
}

// Reads all four grids, not only the changed ones, because validation and the patrol-plus-master
// count look across lists. Each list starts from EmptyList, so its row count comes from the list
// definition, and reading stops early if the grid has fewer rows.
CardLists CCardRegPage::ReadLists() const {
    CardLists lists;
    for (int list = 0; list < kLists; ++list) {
        const ui::CSpreadSheet& grid = Grid(list);
        CardList& l = lists[static_cast<std::size_t>(list)];
        l = EmptyList(list, CurrentTerminal.TUHO_MODE);
        const std::vector<bool>& flags = rowChanged_[static_cast<std::size_t>(list)];
        l.changed = changed_[static_cast<std::size_t>(list)];
        for (std::size_t i = 0; i < l.rows.size(); ++i) {
            const int r = static_cast<int>(i) + 1;
            if (r > grid.GetRowCount())
                break;
            CardRow& row = l.rows[i];
            row.serial = grid.GetCellText(kColSerial, r);
            row.cardId = grid.GetCellText(kColCardId, r);
            row.name = grid.GetCellText(kColName, r);
            row.pin = grid.GetCellText(kColPin, r);
            row.personal = grid.GetCellText(kColPersonal, r);
            const int firstMark = list == kCardListKokyaku ? kColFirstArea : kColFirstGroup;
            for (std::size_t m = 0; m < row.marks.size(); ++m)
                row.marks[m] = grid.GetCellText(firstMark + static_cast<int>(m), r);
            if (list == kCardListMaster)
                row.groupKind = GroupKindOf(grid.GetCellText(kColGroupKind, r));
            // Per-row flags come from rowChanged_, with rows past its end counted as unchanged.
            l.rowChanged[i] = i < flags.size() && flags[i];
        }
    }
    return lists;
}

// Rows are 1-based. A row outside rowChanged_ still marks its list changed; only the per-row flag
// is skipped.
void CCardRegPage::MarkRow(int list, int row) {
    const auto l = static_cast<std::size_t>(list);
    changed_[l] = true;
    if (row >= 1 && static_cast<std::size_t>(row) <= rowChanged_[l].size())
        rowChanged_[l][static_cast<std::size_t>(row - 1)] = true;
}

// Reports the current tab only; CheckLeavePage and SaveChanged look at every list.
bool CCardRegPage::IsModified() const {
    return changed_[static_cast<std::size_t>(tab_)];
}

// ---- The reader ----

void CCardRegPage::OnReaderStatus(ui::WParam status) {
    if (!shown_)
        return;
    if (status == 1) {
        SetStatus("未接続");
        Box(this, "カードリーダが未接続です。", "エラー");
        return;
    }
    SetStatus("接続中");
}

// The record is this handler's: it is freed on every path.
void CCardRegPage::OnCardRead(std::unique_ptr<CardReadRecord> read) {
    ui::CSpreadSheet& grid = Grid(tab_);
    const int row = grid.GetActiveRow();
    // TargetOfRead picks the column and text from the card mode and the record; reads with no
    // target, no active row, or for a view-only user are dropped.
    const auto target = TargetOfRead(PageCardOpMode, *read);
    if (!target || row < 1 || IsViewOnly())
        return;
    const std::string current = grid.GetCellText(target->column, row);
    // Only an empty or all-space cell is filled: "   " takes the read value, while "A1" keeps its
    // text and the read is discarded.
    if (current.find_first_not_of(' ') != std::string::npos)
        return;
    grid.SetCellText(target->column, row, target->text);
    MarkRow(tab_, row);
}

// ---- Typing and the guard-destination and group grids ----

void CCardRegPage::OnCellChange(int list, int col, int row) {
    // events_ stays off while SelectTab, SaveList or ShowMasterGroups fill this list, so their
    // writes mark nothing.
    if (!events_[static_cast<std::size_t>(list)] || row < 1)
        return;
    ui::CSpreadSheet& grid = Grid(list);
    // A new group kind rebuilds the group grid for that row before the row is marked.
    if (list == kCardListMaster && col == kColGroupKind) {
        ShowMasterGroups(row);
        MarkRow(list, row);
        return;
    }
    const std::string typed = grid.GetCellText(col, row);
    const std::string kept = FilterTyped(col, typed);
    // FilterTyped drops characters the column does not accept; the cell is rewritten only when
    // something was dropped, and inside a FillGuard.
    if (kept != typed) {
        const ui::FillGuard fill(*this);
        grid.SetCellText(col, row, kept);
    }
    MarkRow(list, row);
}

// Leaving the personal code cell reformats the code of the row being left (e.row). In the customer
// and master lists this happens only when the row changes; in the patrol and maintenance lists it
// happens on any move.
void CCardRegPage::OnLeaveCell(int list, ui::GridEventArgs& e) {
    if (!events_[static_cast<std::size_t>(list)] || e.newRow < 1)
        return;
    ui::CSpreadSheet& grid = Grid(list);
    const bool rowMoves = e.newRow != e.row;
    const bool perRow = list == kCardListKokyaku || list == kCardListMaster;
    if (e.col == kColPersonal && (!perRow || rowMoves)) {
        const std::string code = grid.GetCellText(kColPersonal, e.row);
        if (!code.empty()) {
            const ui::FillGuard fill(*this);
            grid.SetCellText(kColPersonal, e.row, PersonalCodeText(code));
        }
    }
    if (!rowMoves)
        return;
    // Customer events are switched off while the guard grid is redrawn for the new row, so
    // redrawing the ticks cannot edit that row's areas.
    if (list == kCardListKokyaku) {
        allDest_->SetCheck(false);
        events_[0] = false;
        ShowCustomerAreas(e.newRow);
        events_[0] = true;
    }
    if (list == kCardListMaster)
        ShowMasterGroups(e.newRow);
}

// Ticks every destination whose number appears in any area column of the customer row; an empty
// number never matches. When all GuardCount destinations are ticked, the all-destinations box is
// checked and the tick column locked.
void CCardRegPage::ShowCustomerAreas(int row) {
    if (guard_->GetRowCount() == 0 || row < 1)
        return;
    const ui::FillGuard fill(*this);
    allDest_->SetCheck(false);
    Lock(*guard_, 1, false);
    int checked = 0;
    for (int g = 1; g <= guard_->GetRowCount(); ++g) {
        const std::string number = guard_->GetCellText(0, g);
        bool holds = false;
        for (int c = kColFirstArea; c < kColFirstArea + kAreas; ++c)
            holds = holds || (!number.empty() && customer_->GetCellText(c, row) == number);
        guard_->SetCellText(1, g, holds ? "1" : "0");
        checked += holds ? 1 : 0;
    }
    if (checked == GuardCount) {
        allDest_->SetCheck(true);
        Lock(*guard_, 1, true);
    }
    if (IsViewOnly())
        editor::LockWholeGrid(*guard_);
}

// The tick cell already holds its new state. Unticking clears every area cell holding this
// destination's number. Ticking writes the number into the first empty area column unless it is
// already there; 0 means none was found, which no area column can be.
void CCardRegPage::OnGuardDestClick(int row) {
    const int a = customer_->GetActiveRow();
    if (row < 1 || !events_[0] || a < 1)
        return;
    const ui::FillGuard fill(*this);
    const std::string number = guard_->GetCellText(0, row);
    const bool checked = guard_->GetCellText(1, row) == "1";
    int firstEmpty = 0;
    bool present = false;
    for (int c = kColFirstArea; c < kColFirstArea + kAreas; ++c) {
        const std::string cell = customer_->GetCellText(c, a);
        if (!checked && cell == number)
            customer_->SetCellText(c, a, "");
        present = present || cell == number;
        if (cell.empty() && firstEmpty == 0)
            firstEmpty = c;
    }
    if (checked && !present && firstEmpty != 0)
        customer_->SetCellText(firstEmpty, a, number);
    int count = 0;
    for (int g = 1; g <= guard_->GetRowCount(); ++g)
        count += guard_->GetCellText(1, g) == "1" ? 1 : 0;
    // Any unticked destination means not all are chosen, so the column is unlocked for editing.
    if (count < GuardCount)
        Lock(*guard_, 1, false);
    MarkRow(kCardListKokyaku, a);
}

void CCardRegPage::OnAllDestinations() {
    Lock(*guard_, 1, allDest_->GetCheck());
    ApplyAllDestinations();
}

// Checked: ticks the first destinations in grid order and copies their numbers into the area
// columns in the same order, overwriting them; destinations beyond kAreas stay unticked.
// Unchecked: clears every tick and every area column of the active customer row.
void CCardRegPage::ApplyAllDestinations() {
    const int a = customer_->GetActiveRow();
    if (!events_[0] || a < 1)
        return;
    const ui::FillGuard fill(*this);
    if (allDest_->GetCheck()) {
        for (int g = 1; g <= guard_->GetRowCount() && g <= kAreas; ++g) {
            guard_->SetCellText(1, g, "1");
            customer_->SetCellText(kColFirstArea + g - 1, a, guard_->GetCellText(0, g));
        }
        Lock(*guard_, 1, true);
    } else {
        for (int g = 1; g <= guard_->GetRowCount() && g <= kAreas; ++g)
            guard_->SetCellText(1, g, "0");
        Lock(*guard_, 1, false);
        for (int c = kColFirstArea; c < kColFirstArea + kAreas; ++c)
            customer_->SetCellText(c, a, "");
    }
    MarkRow(kCardListKokyaku, a);
}

// Rebuilds the group grid for one master row, with master events switched off and then restored to
// their earlier state. Blank kind clears the row's group columns. Tenant kind lists named tenant
// groups, ticked when their two-digit number (group 7 gives "07") is in a group column. Patrol
// kind ticks every named patrol group and locks the column.
void CCardRegPage::ShowMasterGroups(int row) {
    if (row < 1)
        return;
    const ui::FillGuard fill(*this);
    const bool wasOn = events_[kCardListMaster];
    events_[kCardListMaster] = false;
    group_->SetRowCount(0);
    const int kind = GroupKindOf(master_->GetCellText(kColGroupKind, row));
    if (kind == 0) {
        for (int c = kColFirstGroup; c < kColFirstGroup + kGroups; ++c)
            master_->SetCellText(c, row, "");
    } else {
        std::vector<const GRP_REC*> groups;
        if (kind == 1)
            for (const GRP_REC& g : TenantGroupCache)
                if (!OnlyUnderscores(g.GRP_NAME))
                    groups.push_back(&g);
        if (kind == 2)
            for (const GRP_REC& g : PatrolGroupCache)
                if (!OnlyUnderscores(g.GRP_NAME))
                    groups.push_back(&g);
        group_->SetRowCount(static_cast<int>(groups.size()));
        group_->SelectColumn(1);
        group_->SelectRow(-1);
        group_->SetCellKind(ui::CellKind::CheckBox);
        for (std::size_t i = 0; i < groups.size(); ++i) {
            const int r = static_cast<int>(i) + 1;
            const std::string number = text::StrPrintf("%02d", groups[i]->GRP_NO);
            group_->SetCellText(0, r, number);
            group_->SelectRow(r);
            group_->SetCheckCaption(groups[i]->GRP_NAME);
            bool checked = kind == 2;
            for (int c = kColFirstGroup; kind == 1 && c < kColFirstGroup + kGroups; ++c)
                checked = checked || master_->GetCellText(c, row) == number;
            group_->SetCellText(1, r, checked ? "1" : "0");
        }
        Lock(*group_, 1, kind == 2);
    }
    if (IsViewOnly())
        editor::LockWholeGrid(*group_);
    events_[kCardListMaster] = wasOn;
}

// Unticking removes the group's number from the active master row. Ticking is undone, without
// marking the row, when kGroups other groups are already ticked, because the row has only kGroups
// group columns; otherwise the number goes into the first empty group column unless already
// present.
void CCardRegPage::OnGroupClick(int row) {
    const int a = master_->GetActiveRow();
    if (row < 1 || !events_[kCardListMaster] || a < 1)
        return;
    const ui::FillGuard fill(*this);
    const std::string number = group_->GetCellText(0, row);
    if (group_->GetCellText(1, row) != "1") {
        for (int c = kColFirstGroup; c < kColFirstGroup + kGroups; ++c)
            if (master_->GetCellText(c, a) == number)
                master_->SetCellText(c, a, "");
        MarkRow(kCardListMaster, a);
        return;
    }
    int others = 0;
    for (int g = 1; g <= group_->GetRowCount(); ++g)
        others += g != row && group_->GetCellText(1, g) == "1" ? 1 : 0;
    if (others >= kGroups) {
        group_->SetCellText(1, row, "0");
        return;
    }
    int firstEmpty = 0;
    bool present = false;
    for (int c = kColFirstGroup; c < kColFirstGroup + kGroups; ++c) {
        const std::string cell = master_->GetCellText(c, a);
        present = present || cell == number;
        if (cell.empty() && firstEmpty == 0)
            firstEmpty = c;
    }
    if (!present && firstEmpty != 0)
        master_->SetCellText(firstEmpty, a, number);
    MarkRow(kCardListMaster, a);
}

// ---- Delete, automatic issue, print ----

void CCardRegPage::OnDelete() {
    ui::CSpreadSheet& grid = Grid(tab_);
    const int a = grid.GetActiveRow();
    if (a < 1)
        return;
    if (ui::MessageBox(this, "選択しているカードを削除します。よろしいですか？", "確認",
                       ui::mb::YesNo | ui::mb::DefaultButton2 | ui::mb::IconQuestion) != ui::IDYES)
        return;
    {
        const ui::FillGuard fill(*this);
        for (int c = 1; c <= LastColumn(tab_); ++c)
            grid.SetCellText(c, a, "");
        if (tab_ == kCardListMaster)
            grid.SetCellText(kColGroupKind, a, kGroupKinds[0]);
    }
    const auto index = static_cast<std::size_t>(a - 1);
    if (tab_ == kCardListKokyaku) {
        const bool small = SmallTerminal(CurrentTerminal.TUHO_MODE);
        for (std::size_t i = 0; i < CustomerCardCache.size(); ++i)
            if (small ? CustomerCardCache[i].CARDREG_NO == a : i == index)
                CustomerCardCache[i].DEL_FLAG = 1;
        // The side grid is redrawn so its ticks match the now empty row.
        ShowCustomerAreas(a);
    } else if (tab_ == kCardListHosyu) {
        if (index < MaintCardCache.size())
            MaintCardCache[index].DEL_FLAG = 1;
    } else {
        auto& cache = tab_ == kCardListMaster ? MasterCardCache : PatrolCardCache;
        if (index < cache.size())
            cache[index].DEL_FLAG = 1;
        if (tab_ == kCardListMaster)
            ShowMasterGroups(a);
    }
    MarkRow(tab_, a);
}

// Needs an active row whose serial is exactly eight characters (the serial column's maximum) as
// the starting serial; the dialog gets all four grids.
void CCardRegPage::OnAutoIssue() {
    ui::CSpreadSheet& grid = Grid(tab_);
    const int row = grid.GetActiveRow();
    const std::string start = row >= 1 ? grid.GetCellText(kColSerial, row) : std::string();
    if (start.size() != 8) {
        Box(this, "カード番号を選択してください。", "エラー");
        return;
    }
    CCardAutoIssueDlg dlg;
    dlg.List = tab_;
    dlg.CardOpMode = PageCardOpMode;
    dlg.TermMode = CurrentTerminal.TUHO_MODE;
    dlg.StartSerial = start;
    dlg.Grids = {&*customer_, &*patrol_, &*master_, &*maint_};
    dlg.DoModal();
    if (dlg.Result != 1)
        return;
    const ui::FillGuard fill(*this);
    std::size_t next = 0;
    const int rows = std::min(ListRows(tab_, CurrentTerminal.TUHO_MODE), grid.GetRowCount());
    // Issued serials fill empty serial cells in grid order from row 1, not from the active row.
    // With rows 1 and 3 empty and serials A, B, C, row 1 gets A, row 3 gets B and C goes to the
    // next empty row; filling stops when serials or rows run out.
    for (int r = 1; r <= rows && next < dlg.IssuedSerials.size(); ++r) {
        if (!grid.GetCellText(kColSerial, r).empty())
            continue;
        grid.SetCellText(kColSerial, r, dlg.IssuedSerials[next++]);
        MarkRow(tab_, r);
    }
}

void CCardRegPage::OnPrint() {
    const ui::WaitCursor wait;
    PrintRequest req;
    req.PRINT_KIND = kPrintFirstKind + tab_;
    req.TERM_ID = CurrentTerminal.TERM_ID;
    req.TERM_NAME = CurrentTerminal.TERM_NAME;
    req.TENANTO_ID = CurrentTerminal.TENANTO_ID;
    req.TUHO_MODE = CurrentTerminal.TUHO_MODE;
    PrintByKind(this, req);
}

// ---- Checks and saves ----

bool CCardRegPage::ValidateChanged() {
    const CardLists lists = ReadLists();
    const CardContext context = Context();
    for (int list = 0; list < kLists; ++list) {
        if (!changed_[static_cast<std::size_t>(list)])
            continue;
        if (const auto fault = ValidateList(lists, list, context)) {
            ui::MessageBox(this, fault->message, "確認", ui::mb::Ok | ui::mb::IconError);
            ShowTabCell(fault->list, fault->row, fault->column);
            return false;
        }
    }
    const int limit = PatrolMasterLimit(context.termMode);
    if ((changed_[kCardListJyunkai] || changed_[kCardListMaster]) &&
        CountPatrolMasterCards(lists, context.cardOpMode) > limit) {
        Box(this, text::StrPrintf("巡回・マスタカードの最大登録枚数(%d枚)を超えています。", limit), "エラー");
        ShowTabCell(kCardListJyunkai, 1, 1);
        return false;
    }
    return true;
}

// One question for the whole save: answered No, nothing is saved.
bool CCardRegPage::SaveChanged(bool askFirst) {
    // With nothing changed this returns true without asking anything.
    const ui::WaitCursor wait;
    if (std::none_of(changed_.begin(), changed_.end(), [](bool c) { return c; }))
        return true;
    // Validation runs before the question, so an invalid page never asks.
    if (!ValidateChanged())
        return false;
    if (askFirst && ui::MessageBox(this, "更新します。よろしいですか？", "更新",
                                   ui::mb::YesNo | ui::mb::IconQuestion) != ui::IDYES)
        return true;
    // Lists are saved in list order. The first failure jumps to that list and stops; lists saved
    // before it stay saved, and the rest keep their changed flags.
    for (int list = 0; list < kLists; ++list) {
        if (!changed_[static_cast<std::size_t>(list)])
            continue;
        if (!SaveList(list, false)) {
            ShowTabCell(list, 1, 1);
            return false;
        }
    }
    return true;
}

// Saves one list from the current grids through SaveCardList and logs the outcome as OK or NG. A
// failure shows the message and focuses that grid without clearing any flags.
bool CCardRegPage::SaveList(int list, bool ask) {
    if (ask && ui::MessageBox(this, "更新します。よろしいですか？", "更新",
                              ui::mb::YesNo | ui::mb::IconQuestion) != ui::IDYES)
        return true;
    OpeLogEntry entry;
    entry.TermId = CurrentTerminal.TERM_ID;
    entry.Kind = OpeTerminalRegistration;
    entry.Detail = kDetails[list];
    entry.Operator = CurrentUser.USER_NAME;
    const SaveOutcome outcome = SaveCardList(list, ReadLists(), Context());
    const auto l = static_cast<std::size_t>(list);
    if (!outcome.saved) {
        Box(this, outcome.message, "更新");
        GotoDlgCtrl(Grid(list).GetDlgCtrlID());
        entry.Result = OpeResultNg;
        WriteOperationLog(&entry);
        return false;
    }
    SetItemUpdateDate(kItemCards, CurrentTerminal.TERM_ID);
    entry.Result = OpeResultOk;
    WriteOperationLog(&entry);
    changed_[l] = false;
    std::fill(rowChanged_[l].begin(), rowChanged_[l].end(), false);
    // loaded_ off forces LoadList to read the list again whatever its reload flag says. events_
    // off keeps that fill from marking rows, and the customer guard grid is redrawn for row 1.
    loaded_[l] = false;
    events_[l] = false;
    LoadList(list);
    if (list == kCardListKokyaku)
        ShowCustomerAreas(1);
    events_[l] = true;
    return true;
}

void CCardRegPage::OnSave() {
    // Focus returns to the save button however the save ended.
    SaveChanged(true);
    GotoDlgCtrl(ids::IDC_SAVE);
}

// Returns 0 to stay on the page, after Cancel or a failed save, and 1 to leave. No leaves without
// saving, and leaving resets the page.
int CCardRegPage::CheckLeavePage() {
    if (std::any_of(changed_.begin(), changed_.end(), [](bool c) { return c; })) {
        const int answer = ConfirmSaveChanges(this);
        if (answer == ui::IDCANCEL)
            return 0;
        if (answer == ui::IDYES && !SaveChanged(false))
            return 0;
    }
    ResetPage();
    return 1;
}

// Drops every loaded and changed mark so the next visit reads again. The patrol, master and
// maintenance grids are emptied; the customer grid is left as it is until its next load. The
// reader is let go.
void CCardRegPage::ResetPage() {
    loaded_.fill(false);
    changed_.fill(false);
    for (std::vector<bool>& flags : rowChanged_)
        std::fill(flags.begin(), flags.end(), false);
    const ui::FillGuard fill(*this);
    for (int list = kCardListJyunkai; list < kLists; ++list)
        ShowList(list, EmptyList(list, CurrentTerminal.TUHO_MODE));
    Attach(false);
}
