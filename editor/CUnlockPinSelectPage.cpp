/*
 * Lets the user tick which of the terminal's unlock-PIN entries open the access controller
 * numbered EntryNumber, using four check-box grids of kRowsPerGrid rows. The template places the
 * grids side by side between a terminal header and a row of buttons. The constructor ties grid
 * clicks to the per-entry changed_ flags. Load fills slots_ by entry number and draws the boxes.
 * Save writes the ticks of changed entries into the controller's DEVICE byte in one all-or-nothing
 * step. slots_ and changed_ share one index: grid times kRowsPerGrid plus row minus one.
 */
#include "editor/CUnlockPinSelectPage.h"

#include "core/AppState.h"
#include "core/ConfirmSaveChanges.h"
#include "core/ControlIds.h"
#include "core/OperationLog.h"
#include "db/TermList.h"
#include "editor/CRecordPage.h"
#include "editor/GridLook.h"
#include "editor/GridPage.h"
#include "platform/text/Text.h"
#include "platform/ui/FillGuard.h"
#include "platform/ui/MessageBox.h"
#include "print/PrintByKind.h"

namespace {

using P = CUnlockPinSelectPage;
constexpr int kHelpNumber = 24;

ui::DialogTemplate UnlockPinTemplate() {
    using ui::ControlKind;
    namespace st = ui::style;
    ui::DialogTemplate t;
    t.id = 188;
    t.cx = 418;
    t.cy = 412;
    t.font = ui::FontDesc{"ＭＳ ゴシック", 10};
    t.style = ui::dialog_style::Child;
    t.controls = {
        {-1, ControlKind::Label, "物件ＩＤ", 6, 6, 40, 12, st::CenterV},
        {ids::IDC_TERM_ID, ControlKind::Label, "", 48, 5, 70, 14, st::Sunken | st::CenterV},
        {-1, ControlKind::Label, "物件名称", 126, 6, 40, 12, st::CenterV},
        {ids::IDC_TERM_NAME, ControlKind::Label, "", 168, 5, 244, 14, st::Sunken | st::CenterV},
    };
    // Grid g sits at x = 4 + 103·g (4, 107, 210 and 313), 100 wide, in kGridIds order, so the left
    // grid holds entries 1-25.
    for (std::size_t g = 0; g < P::kGridIds.size(); ++g)
        t.controls.push_back(
            {P::kGridIds[g], ControlKind::Grid, "", 4 + static_cast<int>(g) * 103, 26, 100, 352, 0});
    for (const ui::ControlTemplate& button :
         {ui::ControlTemplate{ids::IDC_SAVE, ControlKind::Button, "F2：保存", 4, 388, 70, 18, 0},
          ui::ControlTemplate{ids::IDC_PRINT, ControlKind::Button, "F9：印刷", 80, 388, 70, 18, 0},
          ui::ControlTemplate{ids::IDC_HELP, ControlKind::Button, "F12：ﾍﾙﾌﾟ", 268, 388, 70, 18, 0},
          ui::ControlTemplate{ui::IDCANCEL, ControlKind::Button, "ESC：ｷｬﾝｾﾙ", 344, 388, 70, 18, 0}})
        t.controls.push_back(button);
    return t;
}

// True when nothing but underscores and what Trim strips is left, e.g. "__ _" gives " ", trimmed
// to empty; an empty name is also nameless.
bool Nameless(const std::string& name) {
    std::string rest;
    for (const char c : name)
        if (c != '_')
            rest += c;
    return text::Trim(rest).empty();
}

}  // namespace

CUnlockPinSelectPage::CUnlockPinSelectPage()
    : CEditorPage(UnlockPinTemplate(), kHelpNumber, PrintKind::CardPinSelect) {
    for (std::size_t g = 0; g < kGridIds.size(); ++g)
        MapGridEvent(kGridIds[g], ui::GridEvent::ButtonClicked, [this, g](ui::GridEventArgs& e) {
            // Row 0 is the heading, so clicks outside rows 1 to kRowsPerGrid change nothing.
            if (e.row < 1 || e.row > kRowsPerGrid)
                return;
            SetModified(true);
            // E.g. grid 2, row 3 marks index 2·25 + 2 = 52, which is entry 53.
            changed_[g * kRowsPerGrid + static_cast<std::size_t>(e.row - 1)] = true;
        });
}

ui::CSpreadSheet& CUnlockPinSelectPage::Grid(std::size_t g) const {
    return *dynamic_cast<ui::CSpreadSheet*>(GetDlgItem(kGridIds[g]));
}

bool CUnlockPinSelectPage::OnInitDialog() {
    const ui::FillGuard fill(*this);
    ShowTerminalHeader();
    for (std::size_t g = 0; g < kGridIds.size(); ++g)
        InitGrid(Grid(g), static_cast<int>(g) * kRowsPerGrid + 1);
    if (IsViewOnly())
        EnableDlgItem(ids::IDC_SAVE, false);
    Load();
    return false;
}

void CUnlockPinSelectPage::InitGrid(ui::CSpreadSheet& grid, int first) {
    editor::StandardGridLook(grid);
    // Column 0 carries the row numbers and column 1 the check box, as the widths and texts below
    // show.
    grid.SetColumnCount(1);
    grid.SetRowCount(kRowsPerGrid);
    grid.SetColumnWidth(0, 4.0);
    grid.SetColumnWidth(1, 15.7);
    grid.SetCellText(0, 0, "No");
    grid.SetCellText(1, 0, "名称");
    for (int r = 1; r <= kRowsPerGrid; ++r)
        grid.SetCellText(0, r, std::to_string(first + r - 1));
    grid.SelectColumn(1);
    grid.SelectRow(-1);
    // Applies to the selection made by the two calls before it.
    grid.SetCellKind(ui::CellKind::CheckBox);
}

void CUnlockPinSelectPage::Load() {
    const ui::FillGuard fill(*this);
    // Flags are cleared before the read, so a failed read leaves nothing marked.
    changed_.fill(false);
    SetModified(false);
    std::array<KAIJYOANSHO_REC, CKaijyoAnshoTable::kMaxRecords> read{};
    // The first element carries the terminal key for the read.
    read[0].TERM_ID = CurrentTerminal.TERM_ID;
    // On a failed read, the page shows an error and cancels itself rather than showing stale
    // slots.
    if (CKaijyoAnshoTable().ReadAllRecords(read) != 1) {
        editor::ErrorBox(this, "解錠用暗証番号テーブルの読み込みに失敗しました。", "読込");
        OnCancel();
        return;
    }
    // Each entry goes to the slot of its number; a number the table lacks stays an empty, locked cell.
    slots_.fill(KAIJYOANSHO_REC{});
    // Entries numbered outside 1-kEntries or without a TERM_ID are dropped; if two share a number,
    // the later one wins. E.g. ERIA_NO 37 goes to slot 36.
    for (const KAIJYOANSHO_REC& rec : read)
        if (rec.ERIA_NO >= 1 && rec.ERIA_NO <= kEntries && !rec.TERM_ID.empty())
            slots_[static_cast<std::size_t>(rec.ERIA_NO - 1)] = rec;
    // With EntryNumber outside 1-kDevices, Controller() would index past DEVICE, so every box then
    // shows "0" and is locked.
    const bool controllerValid =
        EntryNumber >= 1 && EntryNumber <= static_cast<int>(KAIJYOANSHO_REC::kDevices);
    for (std::size_t k = 0; k < slots_.size(); ++k) {
        ui::CSpreadSheet& grid = Grid(k / kRowsPerGrid);
        // E.g. k = 36 gives grid 1, row 12.
        const int row = static_cast<int>(k % kRowsPerGrid) + 1;
        const KAIJYOANSHO_REC& slot = slots_[k];
        const bool present = slot.ERIA_NO != 0;
        grid.SelectColumn(1);
        grid.SelectRow(row);
        grid.SetCheckCaption(present && !Nameless(slot.NAME) ? slot.NAME : "");
        // Only a DEVICE byte of exactly 1 shows as ticked.
        grid.SetCellText(1, row, present && controllerValid && slot.DEVICE[Controller()] == 1 ? "1" : "0");
        // An entry without a name cannot be chosen.
        grid.SetLocked(!present || Nameless(slot.NAME) || !controllerValid || IsViewOnly());
    }
}

void CUnlockPinSelectPage::OnSave() {
    if (!IsModified())
        return;
    // Only a Yes answer goes on to save.
    if (ui::MessageBox(this, "更新します。よろしいですか？", "更新", ui::mb::YesNo | ui::mb::IconQuestion) !=
        ui::IDYES)
        return;
    // Save shows its own error, so its result is not needed here.
    Save();
}

bool CUnlockPinSelectPage::Save() {
    // With nothing changed, nothing is written or logged, and closing still goes ahead.
    if (!IsModified())
        return true;
    OpeLogEntry log;
    log.TermId = CurrentTerminal.TERM_ID;
    log.Kind = OpeTerminalRegistration;
    log.Detail = "解錠用暗証番号選択";
    log.Operator = CurrentUser.USER_NAME;
    // Editing is switched off on every grid before the cell texts are read below.
    for (std::size_t g = 0; g < kGridIds.size(); ++g)
        Grid(g).SetEditing(false);
    // Only the controller's byte of each changed entry; every other column is written as read.
    for (std::size_t k = 0; k < slots_.size(); ++k)
        if (changed_[k])
            slots_[k].DEVICE[Controller()] =
                Grid(k / kRowsPerGrid).GetCellText(1, static_cast<int>(k % kRowsPerGrid) + 1) == "1" ? 1 : 0;
    // The lambda stops at the first update that does not return 1, which makes written false.
    const bool written = WriteAllOrNothing([this] {
        for (std::size_t k = 0; k < slots_.size(); ++k)
            if (changed_[k] && CKaijyoAnshoTable().UpdateRecord(&slots_[k]) != 1)
                return false;
        return true;
    });
    // On failure the NG result is logged, and changed_ and the modified state are kept, so the
    // same changes can be saved again.
    if (!written) {
        editor::ErrorBox(this, "解錠用暗証番号テーブルの更新に失敗しました。", "更新");
        log.Result = OpeResultNg;
        WriteOperationLog(&log);
        return false;
    }
    WriteOperationLog(&log);
    changed_.fill(false);
    SetModified(false);
    return true;
}

// Returns 1 when the page may be left and 0 when it must stay. No leaves without saving; any
// answer other than Yes or No stops editing and stays.
int CUnlockPinSelectPage::ConfirmLeave() {
    if (!IsModified())
        return 1;
    switch (ConfirmSaveChanges(this)) {
        case ui::IDYES:
            return Save() ? 1 : 0;
        case ui::IDNO:
            return 1;
        default:
            for (std::size_t g = 0; g < kGridIds.size(); ++g)
                Grid(g).SetEditing(false);
            return 0;
    }
}

void CUnlockPinSelectPage::OnPrint() {
    PrintRequest req;
    req.PRINT_KIND = PrintKind::CardPinSelect;
    req.TERM_ID = CurrentTerminal.TERM_ID;
    req.TERM_NAME = CurrentTerminal.TERM_NAME;
    req.TENANTO_ID = CurrentTerminal.TENANTO_ID;
    req.TUHO_MODE = CurrentTerminal.TUHO_MODE;
    // The report is made for the controller this page edits.
    req.DEVICE_NO = EntryNumber;
    PrintByKind(this, req);
}
