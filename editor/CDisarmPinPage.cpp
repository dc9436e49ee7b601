/*
 * Shows the terminal's 100 unlock-PIN entries in four grids of 25, two grids to a tab, and saves
 * the edited ones. LoadEntries reads every stored row into loaded_ by entry number, and FillGrids
 * shows it with the underscore placeholders removed. Each name or PIN edit sets the row's hidden
 * mark to "1". On save, ValidateEntries copies all four grids into saved_ and changed_.
 * WriteEntries then rereads the stored rows and, in one transaction, updates or inserts only the
 * marked entries. Only a successful write copies saved_ into loaded_.
 */
#include "editor/CDisarmPinPage.h"

#include "core/AppState.h"
#include "core/ControlIds.h"
#include "db/CTermInfoTable.h"
#include "db/TermList.h"
#include "db/tables/CKaijyoAnshoTable.h"
#include "editor/GridLook.h"
#include "editor/GridPage.h"
#include "editor/LinePageRules.h"
#include "platform/text/Text.h"
#include "platform/ui/FillGuard.h"
#include "platform/ui/MessageBox.h"
#include "print/PrintRequest.h"

namespace {

using P = CDisarmPinPage;
constexpr int kHelpNumber = 26;
constexpr int kItemDisarmPins = 12;
constexpr std::string_view kDigits = "0123456789";
// Stored for an empty PIN or name, so every entry kept on save has both fields filled, with the
// placeholder when the cell is empty.
const std::string kNoPin(KAIJYOANSHO_REC::ANSHO_NO_LEN, '_');
const std::string kNoName(10, '_');
constexpr const char* kWriteError = "解除用暗証番号テーブル情報の書込みでエラーが発生しました";

ui::DialogTemplate DisarmPinTemplate() {
    using ui::ControlKind;
    ui::DialogTemplate t = editor::GridPageTemplate(197);
    t.cx = 422;
    t.controls.push_back({-1, ControlKind::GroupBox, "", 4, 32, 413, 332, 0});
    // Grids 1 and 3 share one position and grids 2 and 4 share the other; ShowTab keeps only the
    // selected tab's pair visible.
    t.controls.push_back({P::IDC_TAB, ControlKind::Tab, "", 12, 44, 397, 294, 0});
    t.controls.push_back({P::IDC_GRID1, ControlKind::Grid, "", 20, 71, 181, 257, 0});
    t.controls.push_back({P::IDC_GRID2, ControlKind::Grid, "", 216, 71, 181, 257, 0});
    t.controls.push_back({P::IDC_GRID3, ControlKind::Grid, "", 20, 71, 181, 257, 0});
    t.controls.push_back({P::IDC_GRID4, ControlKind::Grid, "", 216, 71, 181, 257, 0});
    return t;
}

// Entry number of row `row` of grid `g`.
int EntryOf(int g, int row) {
    // Rows start at 1 below the header row. For example, grid 1 row 1 is entry 26 and grid 3 row
    // 25 is entry 100.
    return P::kRowsPerGrid * g + row;
}

}  // namespace

CDisarmPinPage::CDisarmPinPage() : CEditorPage(DisarmPinTemplate(), kHelpNumber, PrintKind::PinSettings) {
    HoldRightButton({IDC_GRID1, IDC_GRID2, IDC_GRID3, IDC_GRID4}, false);
    MapCommand(IDC_TAB, ui::Notify::SelChange, [this] {
        // A negative selection, or a reselection of the tab already shown, changes nothing.
        const int selected = tab_->GetCurSel();
        if (selected != currentTab_ && selected >= 0)
            ShowTab(selected);
    });
    for (int g = 0; g < 4; ++g) {
        const int id = grids_[static_cast<std::size_t>(g)].Id();
        MapGridEvent(id, ui::GridEvent::CellChanged,
                     [this, g](ui::GridEventArgs& e) { MarkChanged(g, e.row); });
        MapGridEvent(id, ui::GridEvent::EditTextChanged,
                     [this, g](ui::GridEventArgs& e) { OnEditText(g, e.col, e.row); });
        // Grids 0 and 1 belong to tab 0, and grids 2 and 3 to tab 1. Moving into a data row
        // records this grid as its tab's current side. Moving past the number column clears both
        // grids' focus marks.
        MapGridEvent(id, ui::GridEvent::LeavingCell, [this, g](ui::GridEventArgs& e) {
            const int tab = g / 2;
            if (e.newRow > 0)
                currentGrid_[static_cast<std::size_t>(tab)] = g % 2;
            if (e.newCol > 0)
                for (const int other : {2 * tab, 2 * tab + 1})
                    if (GridOf(other).GetFocusMark())
                        GridOf(other).SetFocusMark(false);
        });
    }
}

bool CDisarmPinPage::OnInitDialog() {
    // Changed ignores edits while the guard is held, so filling the controls here does not mark
    // the page modified.
    const ui::FillGuard fill(*this);
    ShowTerminalHeader();
    errorEntry_ = 0;
    tab_->InsertItem(0, "1-50");
    tab_->InsertItem(1, "51-100");
    currentGrid_ = {0, 0};
    SetupGrids();
    ShowTab(0);
    // An entry with no stored row stays an empty PinEntry and shows as blank cells.
    loaded_.fill({});
    saved_.fill({});
    LoadEntries();
    FillGrids();
    if (IsViewOnly())
        EnableDlgItem(ids::IDC_SAVE, false);
    // The change flags and the modified flag are cleared only after everything is filled.
    changed_.fill(0);
    SetModified(false);
    return false;
}

void CDisarmPinPage::OnShowWindow(bool show) {
    if (!show)
        return;
    SetDlgItemText(ids::IDC_TERM_NAME, CurrentTermName);
    // Refills from loaded_, so grid edits that were never saved are dropped whenever the page is
    // shown again.
    FillGrids();
    ClearChangeMarks();
    currentGrid_ = {0, 0};
    GridOf(0).SetActiveCell(1, 1);
    ShowTab(0);
}

void CDisarmPinPage::SetupGrids() {
    for (int g = 0; g < 4; ++g) {
        ui::CSpreadSheet& grid = GridOf(g);
        editor::StandardGridLook(grid);
        grid.SetColumnCount(3);
        grid.SetRowCount(kRowsPerGrid);
        grid.SetColumnWidth(0, 5.0);
        grid.SetColumnWidth(kNameColumn, 22.0);
        grid.SetColumnWidth(kPinColumn, 12.0);
        grid.SelectRow(-1);
        grid.SelectColumn(kNameColumn);
        grid.SetMaxTextLength(static_cast<int>(KAIJYOANSHO_REC::NAME_LEN));
        grid.SetCharClass(6);
        grid.SelectColumn(kPinColumn);
        grid.SetMaxTextLength(static_cast<int>(KAIJYOANSHO_REC::ANSHO_NO_LEN));
        grid.SetCharClass(3);
        grid.SetCellText(0, 0, "No");
        grid.SetCellText(kNameColumn, 0, "名称");
        grid.SetCellText(kPinColumn, 0, "暗証番号");
        // Starts the hidden mark column at "0", as ClearChangeMarks does.
        grid.SetCellText(kMarkColumn, -1, "0");
        grid.SelectColumn(kMarkColumn);
        grid.SetColumnHidden(true);
        // The number column shows entry numbers. For example, grid 2 row 5 shows "55".
        for (int r = 1; r <= kRowsPerGrid; ++r)
            grid.SetCellText(0, r, text::StrPrintf("%02d", EntryOf(g, r)));
        if (IsViewOnly())
            editor::LockWholeGrid(grid);
    }
}

void CDisarmPinPage::LoadEntries() {
    // Entries go by their number: a missing row must not move the entries after it.
    std::array<KAIJYOANSHO_REC, 255> rows{};
    // The terminal ID goes into the read through the first slot; the buffer has room for 255 rows.
    rows[0].TERM_ID = CurrentTerminal.TERM_ID;
    if (CKaijyoAnshoTable().ReadAllRecords(rows) != 1) {
        editor::ErrorBox(this, "解除用暗証番号テーブルの読込みでエラーが発生しました");
        // On a failed read loaded_ stays empty, and the page shows blank grids.
        return;
    }
    for (const KAIJYOANSHO_REC& rec : rows) {
        // Skips entry numbers outside 1 to 100, including the zeroed slots the read left unused.
        // Entry 37 goes to loaded_[36].
        if (rec.ERIA_NO < 1 || rec.ERIA_NO > kEntries)
            continue;
        loaded_[rec.ERIA_NO - 1u] = PinEntry{rec.ANSHO_NO, rec.NAME};
    }
}

void CDisarmPinPage::FillGrids() {
    const ui::FillGuard fill(*this);
    for (int g = 0; g < 4; ++g) {
        for (int r = 1; r <= kRowsPerGrid; ++r) {
            const PinEntry& e = loaded_[static_cast<std::size_t>(EntryOf(g, r) - 1)];
            // Without drops the '_' characters, so a placeholder shows as an empty cell.
            GridOf(g).SetCellText(kNameColumn, r, editor::Without(e.name, '_'));
            GridOf(g).SetCellText(kPinColumn, r, editor::Without(e.pin, '_'));
        }
    }
}

void CDisarmPinPage::ShowTab(int tab) {
    currentTab_ = tab;
    {
        // The guard covers only the tab selection, not the grid changes that follow.
        const ui::FillGuard fill(*this);
        tab_->SetCurSel(tab);
    }
    for (int g = 0; g < 4; ++g)
        GridOf(g).ShowWindow(false);
    // Any other tab number leaves all four grids hidden.
    if (tab != 0 && tab != 1)
        return;
    const int current = currentGrid_[static_cast<std::size_t>(tab)];
    for (const int side : {0, 1}) {
        ui::CSpreadSheet& grid = GridOf(2 * tab + side);
        grid.ShowWindow(true);
        grid.SetFocusMark(side == current);
    }
    GridOf(2 * tab + current).SetFocus();
}

void CDisarmPinPage::ClearChangeMarks() {
    SetModified(false);
    const ui::FillGuard fill(*this);
    for (int g = 0; g < 4; ++g)
        GridOf(g).SetCellText(kMarkColumn, -1, "0");
}

void CDisarmPinPage::MarkChanged(int g, int row) {
    Changed();
    if (row >= 1 && row <= kRowsPerGrid) {
        const ui::FillGuard fill(*this);
        // The mark is written under the guard, so writing it does not itself count as an edit.
        GridOf(g).SetCellText(kMarkColumn, row, "1");
    }
}

void CDisarmPinPage::OnEditText(int g, int col, int row) {
    if (col == kPinColumn) {
        const std::string typed = GridOf(g).GetCellText(col, row);
        // Keeps only the leading digits of the PIN cell. For example, "12a4" becomes "12".
        const std::string kept = editor::LeadingRun(typed, kDigits);
        if (kept != typed)
            GridOf(g).SetCellText(col, row, kept);
    } else if (col != kNameColumn) {
        return;
    }
    MarkChanged(g, row);
}

bool CDisarmPinPage::ValidateEntries() {
    errorEntry_ = 0;
    // Works on copies: saved_ and changed_ are replaced only when all 100 rows pass.
    Entries saved = saved_;
    std::array<int, kEntries> changed{};
    for (int g = 0; g < 4; ++g) {
        ui::CSpreadSheet& grid = GridOf(g);
        // Ends any cell edit before the row texts are read.
        grid.SetEditing(false);
        for (int r = 1; r <= kRowsPerGrid; ++r) {
            const int n = EntryOf(g, r);
            PinEntry& e = saved[static_cast<std::size_t>(n - 1)];
            const std::string name = grid.GetCellText(kNameColumn, r);
            const std::string pin = grid.GetCellText(kPinColumn, r);
            // A non-digit in a PIN is refused with errorEntry_ left at 0, so GoToRejectedEntry
            // moves nothing for it.
            if (!pin.empty() && editor::LeadingRun(pin, kDigits).size() < pin.size()) {
                editor::ErrorBox(this, "暗証番号に不正な文字が含まれています", "更新");
                return false;
            }
            // A name and a PIN must both be filled or both be empty, and the failing entry is
            // recorded.
            if (name.empty() != pin.empty()) {
                editor::ErrorBox(
                    this, name.empty() ? "名称が入力されていません" : "暗証番号が入力されていません", "更新");
                errorEntry_ = n;
                return false;
            }
            e.name = name.empty() ? kNoName : name;
            e.pin = pin.empty() ? kNoPin : pin;
            // The hidden mark decides the write, not a comparison with the stored values.
            changed[static_cast<std::size_t>(n - 1)] = grid.GetCellText(kMarkColumn, r) == "1" ? 1 : 0;
        }
    }
    saved_ = saved;
    changed_ = changed;
    return true;
}

void CDisarmPinPage::GoToRejectedEntry() {
    if (errorEntry_ < 1 || errorEntry_ > kEntries)
        return;
    // Entry 63, for example, gives grid 2, which is the left side of tab 1, and row 63 - 50 = 13.
    const int g = (errorEntry_ - 1) / kRowsPerGrid;
    currentGrid_[static_cast<std::size_t>(g / 2)] = g % 2;
    ShowTab(g / 2);
    GridOf(g).SetFocus();
    GridOf(g).SetActiveCell(kNameColumn, errorEntry_ - kRowsPerGrid * g);
}

bool CDisarmPinPage::WriteEntries() {
    const bool written = editor::WriteInOneTransaction(this, kWriteError, [&]() -> const char* {
        const CKaijyoAnshoTable table;
        // The rows as stored now: the page changes only ANSHO_NO and NAME of each.
        std::array<KAIJYOANSHO_REC, 255> rows{};
        rows[0].TERM_ID = CurrentTerminal.TERM_ID;
        if (table.ReadAllRecords(rows) != 1)
            return kWriteError;
        for (int n = 1; n <= kEntries; ++n) {
            if (changed_[static_cast<std::size_t>(n - 1)] != 1)
                continue;
            // Requiring a TERM_ID skips slots the read left zeroed.
            const auto stored = std::find_if(rows.begin(), rows.end(), [&](const KAIJYOANSHO_REC& r) {
                return r.ERIA_NO == n && !r.TERM_ID.empty();
            });
            KAIJYOANSHO_REC rec;
            if (stored != rows.end()) {
                // A copy of the stored row keeps every field other than ANSHO_NO and NAME as
                // stored.
                rec = *stored;
            } else {
                table.InitRecord(&rec);
                rec.TERM_ID = CurrentTerminal.TERM_ID;
                rec.ERIA_NO = static_cast<std::uint8_t>(n);
            }
            const PinEntry& e = saved_[static_cast<std::size_t>(n - 1)];
            rec.ANSHO_NO = e.pin;
            rec.NAME = e.name;
            const int done = stored != rows.end() ? table.UpdateRecord(&rec) : table.InsertRecord(&rec);
            // The first failed update or insert returns the error text and stops the loop.
            if (done != 1)
                return kWriteError;
        }
        return nullptr;
    });
    // loaded_ follows saved_ only after a successful write, so a later showing refills from what
    // was written.
    if (written)
        loaded_ = saved_;
    return written;
}

void CDisarmPinPage::OnSave() {
    if (!IsModified())
        return;
    if (!ValidateEntries()) {
        GoToRejectedEntry();
        return;
    }
    if (ui::MessageBox(this, "更新します、よろしいですか？", "保存",
                       ui::mb::YesNo | ui::mb::IconInformation) != ui::IDYES)
        return;
    if (!WriteEntries())
        return;
    // The item update date is set only in this F2 path, after a confirmed and successful write.
    SetItemUpdateDate(kItemDisarmPins, CurrentTerminal.TERM_ID);
    // Clears the modified flag along with the grid marks.
    ClearChangeMarks();
}

bool CDisarmPinPage::SaveForClose() {
    // Asks nothing, because the leave or close question has already been answered.
    if (!ValidateEntries()) {
        if (errorEntry_ > 0)
            GridOf((errorEntry_ - 1) / kRowsPerGrid).SetFocusMark(true);
        GoToRejectedEntry();
        return false;
    }
    if (!WriteEntries())
        return false;
    ClearChangeMarks();
    for (int g = 0; g < 4; ++g)
        GridOf(g).SetFocusMark(false);
    return true;
}

int CDisarmPinPage::ConfirmLeave() {
    if (!IsModified())
        return 1;
    for (int g = 0; g < 4; ++g)
        GridOf(g).SetEditing(false);
    return CEditorPage::ConfirmLeave();
}

void CDisarmPinPage::OnLeaveCancelled() {
    // Puts the focus mark back on the shown tab's current grid. For example, tab 1 with the right
    // side current gives grid 3.
    GridOf(2 * currentTab_ + currentGrid_[static_cast<std::size_t>(currentTab_)]).SetFocusMark(true);
}
