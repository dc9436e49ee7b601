/*
 * Shows and saves the terminal's special-data mail list as a grid. Column 0 numbers the rows 01 to
 * 20, column 1 holds the address, and each event gets a check-box column from grid column 2 on.
 * LoadMailList reads the stored rows into loaded_ by mail number and FillGrid shows them. Validate
 * rebuilds edited_ from loaded_ plus the grid, and SaveMailList writes edited_ and adopts it as
 * loaded_, so Validate must run before every write. In terminal modes 2 and 3 only the first five
 * rows are used, the TEST column keeps its stored flags and the remaining rows are locked.
 */
#include "editor/CMailListPage.h"

#include <span>

#include "core/AppState.h"
#include "core/ConfirmSaveChanges.h"
#include "core/ControlIds.h"
#include "db/CTermInfoTable.h"
#include "db/TermList.h"
#include "db/tables/CTokMailTable.h"
#include "editor/GridLook.h"
#include "editor/GridPage.h"
#include "platform/text/Text.h"
#include "platform/ui/FillGuard.h"
#include "platform/ui/MessageBox.h"
#include "print/PrintRequest.h"

namespace {

constexpr int kHelpNumber = 19;
constexpr int kItemSpecialMail = 5;
constexpr std::size_t kTestEvent = 17;  // the TEST column, fixed in terminal modes 2 and 3
constexpr int kAddressColumn = 1;
// Empty addresses are held and written as MAIL_ADDRESS_LEN blanks; FillGrid strips the blanks so
// the cell shows empty.
const std::string kNoAddress(TOKMAIL_REC::MAIL_ADDRESS_LEN, ' ');

ui::DialogTemplate MailListTemplate() {
    ui::DialogTemplate t = editor::GridPageTemplate(177);
    t.controls.push_back({-1, ui::ControlKind::GroupBox, "特定データ（メール一覧)", 4, 32, 413, 332, 0});
    t.controls.push_back({CMailListPage::IDC_GRID, ui::ControlKind::Grid, "", 12, 46, 397, 312, 0});
    return t;
}

// The same terminal-mode test CLinePage uses to disable some of its fields.
bool NarrowMode() {
    return CurrentTerminal.TUHO_MODE == 2 || CurrentTerminal.TUHO_MODE == 3;
}

// Grid column of event column i.
int EventColumn(std::size_t i) {
    // Event 0 lands in grid column 2, after the number and address columns; event kTestEvent is
    // column 19.
    return static_cast<int>(i) + 2;
}

}  // namespace

CMailListPage::CMailListPage() : CEditorPage(MailListTemplate(), kHelpNumber, PrintKind::SpecialMail) {
    HoldRightButton({IDC_GRID}, true);
    MapGridEvent(IDC_GRID, ui::GridEvent::CellChanged, [this](ui::GridEventArgs&) { Changed(); });
    MapGridEvent(IDC_GRID, ui::GridEvent::ButtonClicked, [this](ui::GridEventArgs&) { Changed(); });
    MapGridEvent(IDC_GRID, ui::GridEvent::EditTextChanged,
                 [this](ui::GridEventArgs& e) { OnEditText(e.col, e.row); });
    // The focus mark set after a refused close or a cancelled leave is cleared once the cursor
    // moves into a column past 0.
    MapGridEvent(IDC_GRID, ui::GridEvent::LeavingCell, [this](ui::GridEventArgs& e) {
        if (e.newCol > 0 && grid_->GetFocusMark())
            grid_->SetFocusMark(false);
    });
}

int CMailListPage::RowsInUse() {
    return NarrowMode() ? 5 : kEntries;
}

bool CMailListPage::OnInitDialog() {
    const ui::FillGuard fill(*this);
    ShowTerminalHeader();
    SetupGrid();
    LoadMailList();
    FillGrid();
    // Cleared after filling so that the freshly loaded list does not count as an edit.
    SetModified(false);
    if (NarrowMode())
        RestrictRows();
    if (IsViewOnly())
        EnableDlgItem(ids::IDC_SAVE, false);
    return false;
}

// Every show refills the grid from loaded_ and clears the modified flag, so unsaved grid edits
// give way to the stored list.
void CMailListPage::OnShowWindow(bool show) {
    if (!show)
        return;
    SetDlgItemText(ids::IDC_TERM_NAME, CurrentTermName);
    FillGrid();
    SetModified(false);
}

void CMailListPage::SetupGrid() {
    ui::CSpreadSheet& grid = *grid_;
    editor::StandardGridLook(grid);
    // The count leaves out header column 0: one address column and kEvents event columns, just as
    // the answer grid in CLinePage counts 1 for its single data column.
    grid.SetColumnCount(1 + kEvents);
    grid.SetRowCount(kEntries);
    grid.SetColumnWidth(0, 3.0);
    grid.SetColumnWidth(kAddressColumn, 20.0);
    grid.SelectColumn(kAddressColumn);
    grid.SelectRow(-1);
    grid.SetMaxTextLength(static_cast<int>(TOKMAIL_REC::MAIL_ADDRESS_LEN));
    grid.SetCellText(kAddressColumn, 0, "メールアドレス");
    // The list ends at the first kind 255, and only kind 1 entries get a column. Entries after
    // index kTestEvent move one event to the left, so entry 19 fills event 18, which is grid
    // column 20.
    for (std::size_t i = 0; i < SpecialMailColumns.size() && SpecialMailColumns[i].kind != 255; ++i) {
        if (SpecialMailColumns[i].kind != 1)
            continue;  // the line-break row has no mail column
        const std::size_t event = i > kTestEvent ? i - 1 : i;
        const int col = EventColumn(event);
        grid.SetCellText(col, 0, SpecialMailColumns[i].label);
        grid.SelectColumn(col);
        grid.SelectRow(0);
        grid.SetFontName("@ＭＳ ゴシック");
        grid.SelectRow(-1);
        grid.SetCellKind(ui::CellKind::CheckBox);
        grid.SetColumnWidth(col, 4.0);
    }
    for (int r = 1; r <= kEntries; ++r)
        grid.SetCellText(0, r, text::StrPrintf("%02d", r));
    if (IsViewOnly())
        editor::LockWholeGrid(grid);
}

void CMailListPage::LoadMailList() {
    // Both arrays start empty, so a failed read leaves a blank list on screen.
    for (Entry& e : loaded_)
        e = Entry{kNoAddress, {}};
    edited_ = loaded_;
    // Rows go by their mail number: a gap in the stored numbers must not move an address to another number.
    std::array<TOKMAIL_REC, 255> rows{};
    rows[0].TERM_ID = CurrentTerminal.TERM_ID;
    if (CTokMailTable().ReadAllRecords(rows) != 1) {
        editor::ErrorBox(this, "特定データ(メール)情報の読込みでエラーが発生しました");
        return;
    }
    for (const TOKMAIL_REC& rec : rows) {
        // Zeroed slots and numbers outside 1 to 20 are skipped. Stored numbers 1 and 3 fill
        // entries 0 and 2 and leave entry 1 blank.
        if (rec.MAIL_NO < 1 || rec.MAIL_NO > kEntries)
            continue;
        Entry& e = loaded_[rec.MAIL_NO - 1u];
        e.address = rec.MAIL_ADDRESS.empty() ? kNoAddress : rec.MAIL_ADDRESS;
        for (std::size_t i = 0; i < kSpecialDataEventCount; ++i)
            e.flags[i] = rec.TUHOSAKI[i];
    }
}

void CMailListPage::FillGrid() {
    const ui::FillGuard fill(*this);
    // Only the rows in use are filled; any flag other than exactly 1 shows as "0".
    for (int r = 1; r <= RowsInUse(); ++r) {
        const Entry& e = loaded_[static_cast<std::size_t>(r - 1)];
        grid_->SetCellText(kAddressColumn, r, editor::Without(e.address, ' '));
        for (std::size_t i = 0; i < kSpecialDataEventCount; ++i)
            grid_->SetCellText(EventColumn(i), r, e.flags[i] == 1 ? "1" : "0");
    }
}

void CMailListPage::RestrictRows() {
    ui::CSpreadSheet& grid = *grid_;
    grid.SelectColumn(EventColumn(kTestEvent));
    grid.SelectRow(-1);
    grid.SetCellKind(ui::CellKind::DisplayOnly);
    grid.SetLocked(true);
    // Besides the TEST column, which is locked in every row, rows past RowsInUse (rows 6 to 20 in
    // modes 2 and 3) get display-only event cells and a lock on the whole row.
    for (int r = RowsInUse() + 1; r <= kEntries; ++r) {
        grid.SelectRow(r);
        for (std::size_t i = 0; i < kSpecialDataEventCount; ++i) {
            grid.SelectColumn(EventColumn(i));
            grid.SetCellKind(ui::CellKind::DisplayOnly);
        }
        grid.SelectColumn(-1);
        grid.SetLocked(true);
    }
}

void CMailListPage::OnEditText(int col, int row) {
    if (col != kAddressColumn)
        return;
    const std::string typed = grid_->GetCellText(col, row);
    const std::string kept = editor::PrintableRun(typed);
    // The text is rewritten only when PrintableRun dropped something, yet every edit marks the
    // page changed.
    if (kept != typed)
        grid_->SetCellText(col, row, kept);
    Changed();
}

CMailListPage::Check CMailListPage::Validate() {
    // Ends any open cell edit first so that its text is read.
    grid_->SetEditing(false);
    Check result = Check::Ok;
    // Starting from loaded_ keeps rows past RowsInUse, and the TEST flag in modes 2 and 3, at
    // their stored values. A cell reading neither "1" nor "0" also keeps the loaded flag.
    edited_ = loaded_;
    for (int r = 1; r <= RowsInUse(); ++r) {
        Entry& e = edited_[static_cast<std::size_t>(r - 1)];
        const std::string address = grid_->GetCellText(kAddressColumn, r);
        // The first address with a wide character refuses the whole save at once.
        if (!address.empty() && editor::HasWideCharacter(address)) {
            editor::ErrorBox(this, "メールアドレスに不正な文字が含まれています", "更新");
            return Check::Refused;
        }
        e.address = address.empty() ? kNoAddress : address;
        for (std::size_t i = 0; i < kSpecialDataEventCount; ++i) {
            if (NarrowMode() && i == kTestEvent)
                continue;  // the stored TEST flag stays
            const std::string cell = grid_->GetCellText(EventColumn(i), r);
            if (cell == "1")
                e.flags[i] = 1;
            else if (cell == "0")
                e.flags[i] = 0;
            // A ticked event on a row with no address turns the result into NoAddress, which only
            // leads to a question, and the check goes on through the remaining rows.
            if (address.empty() && e.flags[i] == 1)
                result = Check::NoAddress;
        }
    }
    return result;
}

bool CMailListPage::SaveWithoutAddress() {
    return ui::MessageBox(this, "メールアドレスが未入力ですが、保存しますか？", "保存",
                          ui::mb::YesNo | ui::mb::IconInformation) == ui::IDYES;
}

bool CMailListPage::SaveMailList() {
    // Rows are written from a copy, and loaded_ takes that copy only when written is true.
    const Entries edited = edited_;
    const bool written = editor::WriteInOneTransaction(
        this, "特定データ(メール)の書込みでエラーが発生しました", [&]() -> const char* {
            const CTokMailTable table;
            // Only rows 1 to RowsInUse are written, each one whether or not it changed.
            for (int n = 1; n <= RowsInUse(); ++n) {
                const Entry& e = edited[static_cast<std::size_t>(n - 1)];
                TOKMAIL_REC rec;
                rec.TERM_ID = CurrentTerminal.TERM_ID;
                rec.MAIL_NO = static_cast<std::uint8_t>(n);
                rec.MAIL_ADDRESS = e.address;
                for (std::size_t i = 0; i < kSpecialDataEventCount; ++i)
                    rec.TUHOSAKI[i] = static_cast<std::uint8_t>(e.flags[i]);
                if (table.WriteSettings(&rec) != 1)
                    return "特定データ(メール)の書込みでエラーが発生しました";
            }
            return nullptr;
        });
    if (written)
        loaded_ = edited;
    return written;
}

void CMailListPage::OnSave() {
    if (!IsModified())
        return;
    // When a ticked event has no address, the address question replaces the general update
    // question.
    const Check check = Validate();
    if (check == Check::Refused)
        return;
    if (check == Check::NoAddress) {
        if (!SaveWithoutAddress())
            return;
    } else if (ui::MessageBox(this, "更新します、よろしいですか？", "保存",
                              ui::mb::YesNo | ui::mb::IconInformation) != ui::IDYES) {
        return;
    }
    if (!SaveMailList())
        return;
    SetItemUpdateDate(kItemSpecialMail, CurrentTerminal.TERM_ID);
    SetModified(false);
}

// Unlike OnSave, this asks no general question, sets no update date and leaves the modified flag
// as it is. A declined address question sets the focus mark on the grid.
bool CMailListPage::SaveForClose() {
    const Check check = Validate();
    if (check == Check::Refused)
        return false;
    if (check == Check::NoAddress && !SaveWithoutAddress()) {
        grid_->SetFocusMark(true);
        return false;
    }
    return SaveMailList();
}

// The LeavingCell handler clears this mark again.
void CMailListPage::OnLeaveCancelled() {
    grid_->SetFocusMark(true);
}
