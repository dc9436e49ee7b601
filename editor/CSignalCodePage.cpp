/*
 * Edits the terminal's 48 three-digit signal codes in two 24-row grids, left for codes 1-24 and
 * right for 25-48. ReadCodes loads one SIGNAL_REC into stored_, and FillGrids copies it into
 * column 2 of both grids. Typing is filtered on each keystroke by OnEditText and normalised by
 * OnLeaving when the cursor leaves a cell. On save, Validate copies the grid text into edited_,
 * and SaveCodes rereads the row, replaces only the codes and writes it back. OnSave, SaveForClose
 * and ConfirmLeave each reuse that Validate-then-SaveCodes pair.
 */
#include "editor/CSignalCodePage.h"

#include "core/AppState.h"
#include "core/ConfirmSaveChanges.h"
#include "core/ControlIds.h"
#include "db/CTermInfoTable.h"
#include "db/TermList.h"
#include "db/tables/CSignalTable.h"
#include "editor/GridLook.h"
#include "editor/GridPage.h"
#include "editor/SignalCodeRules.h"
#include "platform/text/Text.h"
#include "platform/ui/MessageBox.h"

namespace {

constexpr int kHelpNumber = 28;
constexpr int kPrintKind = 18;
constexpr int kItemSignalCodes = 6;
// Marks a code the read did not reach: without a row every code keeps it.
const std::string kNotRead = "\x01";

ui::DialogTemplate SignalCodeTemplate() {
    using ui::ControlKind;
    namespace st = ui::style;
    using P = CSignalCodePage;
    ui::DialogTemplate t;
    t.id = 203;
    t.cx = 421;
    t.cy = 398;
    t.font = ui::FontDesc{"ＭＳ ゴシック", 10};
    t.style = ui::dialog_style::Child;
    t.controls = {
        {-1, ControlKind::GroupBox, "", 4, 2, 413, 342, 0},
        {-1, ControlKind::Label, "物件ＩＤ", 14, 14, 40, 12, st::CenterV},
        {ids::IDC_TERM_ID, ControlKind::Label, "", 56, 13, 70, 14, st::Sunken | st::CenterV},
        {-1, ControlKind::Label, "物件名称", 136, 14, 40, 12, st::CenterV},
        {ids::IDC_TERM_NAME, ControlKind::Label, "", 178, 13, 226, 14, st::Sunken | st::CenterV},
        {P::IDC_LEFT_GRID, ControlKind::Grid, "", 14, 50, 186, 247, 0},
        {P::IDC_RIGHT_GRID, ControlKind::Grid, "", 218, 50, 186, 247, 0},
        {ids::IDC_SAVE, ControlKind::Button, "F2：保存", 14, 370, 70, 18, 0},
        {ids::IDC_PRINT, ControlKind::Button, "F9：印刷", 90, 370, 70, 18, 0},
        {ids::IDC_HELP, ControlKind::Button, "F12：ﾍﾙﾌﾟ", 258, 370, 70, 18, 0},
        {ui::IDCANCEL, ControlKind::Button, "ESC：ｷｬﾝｾﾙ", 334, 370, 70, 18, 0},
    };
    return t;
}

}  // namespace

CSignalCodePage::CSignalCodePage() : CEditorPage(SignalCodeTemplate(), kHelpNumber, kPrintKind) {
    // Both grids get the same three handlers. The number 1 or 2 identifies the grid and ends up in
    // lastGrid_, so ConfirmLeave can mark the grid last left.
    HoldRightButton({IDC_LEFT_GRID, IDC_RIGHT_GRID}, true);
    for (const auto& [id, grid, number] :
         {std::tuple{IDC_LEFT_GRID, &left_, 1}, std::tuple{IDC_RIGHT_GRID, &right_, 2}}) {
        MapGridEvent(id, ui::GridEvent::CellChanged, [this](ui::GridEventArgs&) { Changed(); });
        // Copied into the lambdas by name: clang 14 cannot capture a structured binding.
        MapGridEvent(id, ui::GridEvent::EditTextChanged, [this, g = grid](ui::GridEventArgs& e) {
            // The first * follows the captured pointer to the Bound and the second reaches its
            // spreadsheet.
            OnEditText(**g, e.col, e.row);
            Changed();
        });
        // The handler passes newCol so that OnLeaving can ignore a move into column 0 or to no
        // column.
        MapGridEvent(id, ui::GridEvent::LeavingCell, [this, g = grid, n = number](ui::GridEventArgs& e) {
            OnLeaving(**g, n, e.col, e.row, e.newCol);
        });
    }
}

bool CSignalCodePage::OnInitDialog() {
    // Codes are read before the grids are filled, and the modified flag is cleared only after both
    // steps, so the initial fill never leaves the page marked as changed.
    const ui::FillGuard fill(*this);
    ShowTerminalHeader();
    SetupGrid(*left_, 1);
    // The right grid starts numbering at 25, so its rows show codes 25-48 and take their names
    // from entries 24-47 of SignalCodeDefaults.
    SetupGrid(*right_, kRowsPerGrid + 1);
    ReadCodes();
    FillGrids();
    SetModified(false);
    if (IsViewOnly())
        EnableDlgItem(ids::IDC_SAVE, false);
    return false;
}

// Row r shows code firstCode + r - 1. For the right grid, row 1 gives 25, which displays "25" and
// uses the name SignalCodeDefaults[24].
void CSignalCodePage::SetupGrid(ui::CSpreadSheet& grid, int firstCode) {
    editor::StandardGridLook(grid);
    grid.SetColumnCount(2);
    grid.SetRowCount(kRowsPerGrid);
    grid.SetColumnWidth(0, 3.0);
    grid.SetColumnWidth(1, 26.0);
    grid.SetColumnWidth(2, 11.0);
    // Selecting row -1 and then a column addresses that whole column. The lock therefore covers
    // every name cell, and the 3-character limit covers every code cell.
    grid.SelectRow(-1);
    grid.SelectColumn(1);
    grid.SetLocked(true);
    grid.SelectColumn(2);
    grid.SetMaxTextLength(3);
    grid.SetCellText(0, 0, "No");
    grid.SetCellText(1, 0, "信号名称");
    grid.SetCellText(2, 0, "信号コード");
    for (int r = 1; r <= kRowsPerGrid; ++r) {
        const int code = firstCode + r - 1;
        grid.SetCellText(0, r, text::StrPrintf("%02d", code));
        grid.SetCellText(1, r, SignalCodeDefaults[static_cast<std::size_t>(code - 1)].name);
    }
    if (IsViewOnly())
        editor::LockWholeGrid(grid);
}

// Both arrays are cleared first, so a failed read leaves every code empty. Each code slot is
// preset to kNotRead before the read, and any slot still holding that marker afterwards stays
// empty in stored_. The other slots are cut to 3 by Cp932Truncate.
void CSignalCodePage::ReadCodes() {
    stored_.fill({});
    edited_.fill({});
    SIGNAL_REC rec;
    rec.TERM_ID = CurrentTerminal.TERM_ID;
    rec.SIGNAL_CODE.fill(kNotRead);
    const bool read = CSignalTable().ReadRecord(&rec) == 1;
    bool anyRead = false;
    for (std::size_t n = 0; n < stored_.size(); ++n) {
        if (rec.SIGNAL_CODE[n] == kNotRead)
            continue;
        stored_[n] = text::Cp932Truncate(rec.SIGNAL_CODE[n], 3);
        anyRead = true;
    }
    // A missing row is as much a failed read as a database error: the page shows empty codes.
    if (!read || !anyRead)
        editor::ErrorBox(this, "３桁信号コードテーブルの読込みでエラーが発生しました", "エラー");
}

// stored_[0..23] go to the left grid and stored_[24..47] to the right grid. For example,
// right-grid row 5 gets stored_[28].
void CSignalCodePage::FillGrids() {
    const ui::FillGuard fill(*this);
    for (int r = 1; r <= kRowsPerGrid; ++r) {
        left_->SetCellText(2, r, stored_[static_cast<std::size_t>(r - 1)]);
        right_->SetCellText(2, r, stored_[static_cast<std::size_t>(kRowsPerGrid + r - 1)]);
    }
}

// This runs on every edit of the code column. Empty text is left alone, and the cell is rewritten
// only when the filter actually removed something.
void CSignalCodePage::OnEditText(ui::CSpreadSheet& grid, int col, int row) {
    if (col != 2)
        return;
    const std::string typed = grid.GetCellText(col, row);
    if (typed.empty())
        return;
    const std::string kept = editor::FilterSignalCodeTyping(typed);
    if (kept != typed)
        grid.SetCellText(col, row, kept);
}

// Only leaving a data row of the code column for a real column counts. The rewrite of the
// normalised code happens under the guard, and lastGrid_ records which grid was left.
void CSignalCodePage::OnLeaving(ui::CSpreadSheet& grid, int gridNumber, int col, int row, int newCol) {
    if (col != 2 || newCol <= 0 || row < 1)
        return;
    left_->SetFocusMark(false);
    right_->SetFocusMark(false);
    const ui::FillGuard fill(*this);
    grid.SetCellText(2, row, editor::SignalCodeOnLeave(grid.GetCellText(2, row)));
    lastGrid_ = gridNumber;
}

// The left grid is checked before the right one, and the first invalid code stops the loop with a
// message naming that grid's range. Codes already checked stay in edited_, so edited_ is complete
// only when this returns true. Row r of grid g goes to index g*24 + r - 1; right-grid row 3 gives
// 26.
bool CSignalCodePage::Validate() {
    for (int g = 0; g < 2; ++g) {
        ui::CSpreadSheet& grid = g == 0 ? *left_ : *right_;
        // A cell still being edited counts with what it shows.
        grid.SetEditing(false);
        for (int r = 1; r <= kRowsPerGrid; ++r) {
            const auto code = editor::ValidateSignalCode(grid.GetCellText(2, r));
            if (!code) {
                editor::ErrorBox(this,
                                 g == 0 ? "信号コード(1～24)に不正な文字が含まれています"
                                        : "信号コード(26～48)に不正な文字が含まれています",
                                 "更新");
                return false;
            }
            edited_[static_cast<std::size_t>(g * kRowsPerGrid + r - 1)] = *code;
        }
    }
    return true;
}

// Reading first keeps every non-code field as stored. A failed read and a failed write show the
// same box, and stored_ takes edited_ only after the write succeeds, so StoredCodes matches the
// table.
bool CSignalCodePage::SaveCodes() {
    SIGNAL_REC rec;
    rec.TERM_ID = CurrentTerminal.TERM_ID;
    const CSignalTable table;
    // The stamps stay as stored: only the codes are the page's.
    if (table.ReadRecord(&rec) == 1) {
        rec.TERM_ID = CurrentTerminal.TERM_ID;
        for (std::size_t n = 0; n < edited_.size(); ++n)
            rec.SIGNAL_CODE[n] = edited_[n];
        if (table.WriteRecord(&rec) == 1) {
            stored_ = edited_;
            return true;
        }
    }
    editor::ErrorBox(this, "３桁信号コードテーブルの書込みでエラーが発生しました", "エラー");
    return false;
}

// The item update date is stamped and the modified flag cleared only after Validate and SaveCodes
// both succeed. A "No" answer leaves the page modified.
void CSignalCodePage::OnSave() {
    if (!IsModified())
        return;
    if (ui::MessageBox(this, "更新します、よろしいですか？", "保存",
                       ui::mb::YesNo | ui::mb::IconInformation) != ui::IDYES)
        return;
    if (!Validate() || !SaveCodes())
        return;
    SetItemUpdateDate(kItemSignalCodes, CurrentTerminal.TERM_ID);
    SetModified(false);
}

// Unlike OnSave, this path neither asks for confirmation nor stamps the item update date.
bool CSignalCodePage::SaveForClose() {
    return Validate() && SaveCodes();
}

// Returns 1 to allow leaving and 0 to stay. "Yes" saves, and a failed save keeps the page open.
// "No" leaves without saving. Any other answer stays and restores the focus mark on the grid last
// left.
int CSignalCodePage::ConfirmLeave() {
    if (!IsModified())
        return 1;
    switch (ConfirmSaveChanges(this)) {
        case ui::IDYES:
            if (!SaveForClose())
                return 0;
            SetModified(false);
            return 1;
        case ui::IDNO:
            return 1;
        default:
            (lastGrid_ == 1 ? *left_ : *right_).SetFocusMark(true);
            return 0;
    }
}
