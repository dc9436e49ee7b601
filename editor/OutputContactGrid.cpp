/*
 * Lays out the shared output-contact grid, shows a contact in a row and reads a row back into an
 * OUTPUTDEV_REC. Cell access is select-then-act: a column and a row are selected before each
 * list-index or lock call, which SetPulse and ListIndex bundle. A row's method item is the stored
 * method minus one and its form item the stored form itself, with -1 for none. The pulse cell is
 * open only while the row's method is a pulse method, and ApplyPulseRule applies that again after
 * the method changes.
 */
#include "editor/OutputContactGrid.h"

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "db/tables/COutputDevTable.h"
#include "editor/ContactRules.h"
#include "editor/GridLook.h"
#include "platform/text/Text.h"
#include "platform/ui/CSpreadSheet.h"

namespace editor {
namespace {

enum Column { kName = 1, kMethod = 2, kPulse = 3, kForm = 4 };

void SetPulse(ui::CSpreadSheet& grid, int row, int item, bool open) {
    grid.SelectColumn(kPulse);
    grid.SelectRow(row);
    grid.SetListIndex(item);
    grid.SetLocked(!open);
}

// The item chosen in a list cell, -1 none.
int ListIndex(ui::CSpreadSheet& grid, int col, int row) {
    grid.SelectColumn(col);
    grid.SelectRow(row);
    return grid.GetListIndex();
}

}  // namespace

// Example: method 2 with the flag gives output factor 1 and stop factor 4; every other case is
// OutputFactors'.
std::pair<std::uint8_t, std::uint8_t> OutputFactorsOf(int method, bool methodTwoStopsAtFour) {
    if (method == 2 && methodTwoStopsAtFour)
        return {1, 4};
    return OutputFactors(method);
}

void SetupOutputGrid(ui::CSpreadSheet& grid, int rows) {
    StandardGridLook(grid);
    grid.SetColumnCount(4);
    grid.SetRowCount(rows);
    grid.SetColumnWidth(0, 4.0);
    grid.SetColumnWidth(kName, 26.0);
    grid.SetColumnWidth(kMethod, 27.0);
    // Wide enough for its heading on one line.
    grid.SetColumnWidth(kPulse, 18.0);
    grid.SetColumnWidth(kForm, 13.0);
    grid.SetCellText(0, 0, "CH");
    grid.SetCellText(kName, 0, "接点名称");
    grid.SetCellText(kMethod, 0, "出力方法");
    grid.SetCellText(kPulse, 0, "パルス   出力時間");
    grid.SetCellText(kForm, 0, "出力形態");
    // Column 0 shows the channel number two digits wide: row 1 shows "01", row 12 "12".
    for (int r = 1; r <= rows; ++r)
        grid.SetCellText(0, r, text::StrPrintf("%02d", r));
    grid.SelectRow(-1);
    grid.SelectColumn(kName);
    grid.SetMaxTextLength(static_cast<int>(OUTPUTDEV_REC::SETTEN_NAME_LEN));
    const std::pair<int, std::string> lists[] = {
        {kMethod, TabList(OutputMethodItems())}, {kPulse, TabList(PulseTimeItems())}, {kForm, "ﾌﾞﾚｰｸ\tﾒｰｸ"}};
    for (const auto& [col, items] : lists) {
        grid.SelectColumn(col);
        grid.SelectRow(-1);
        grid.SetCellKind(ui::CellKind::List);
        grid.SetListItems(items);
    }
}

void FillOutputRow(ui::CSpreadSheet& grid, int row, const OUTPUTDEV_REC& rec) {
    grid.SetCellText(kName, row, NameToCell(rec.SETTEN_NAME));
    grid.SelectColumn(kMethod);
    grid.SelectRow(row);
    const int methods = static_cast<int>(OutputMethodItems().size());
    // Method m from 1 to the list length shows item m - 1; 0 or a value past the list shows no
    // item.
    grid.SetListIndex(rec.OUTPUT_METHOD >= 1 && rec.OUTPUT_METHOD <= methods ? rec.OUTPUT_METHOD - 1 : -1);
    if (IsPulseMethod(rec.OUTPUT_METHOD)) {
        SetPulse(grid, row, PulseToItem(rec.PALSTIME_KIND, rec.PALSTIME), true);
    } else {
        SetPulse(grid, row, 0, false);
    }
    grid.SelectColumn(kForm);
    grid.SelectRow(row);
    // Form 0 or 1 shows that item; any larger value shows none.
    grid.SetListIndex(rec.OUTPUT_MKBRK <= 1 ? rec.OUTPUT_MKBRK : -1);
}

void ApplyPulseRule(ui::CSpreadSheet& grid, int row) {
    // A pulse choice already made survives the method change; when none is chosen, item 0 is set.
    const int method = ListIndex(grid, kMethod, row) + 1;
    if (IsPulseMethod(method))
        SetPulse(grid, row, std::max(0, ListIndex(grid, kPulse, row)), true);
    else
        SetPulse(grid, row, 0, false);
}

void ReadOutputRow(ui::CSpreadSheet& grid, int row, OUTPUTDEV_REC& rec, bool methodTwoStopsAtFour) {
    rec.SETTEN_NAME = NameFromCell(grid.GetCellText(kName, row), OUTPUTDEV_REC::SETTEN_NAME_LEN);
    // No method chosen gives -1 + 1 = 0, stored as method 0 with the factors for 0; an unchosen
    // pulse or form reads as item 0.
    const int method = ListIndex(grid, kMethod, row) + 1;
    rec.OUTPUT_METHOD = static_cast<std::uint8_t>(std::max(0, method));
    std::tie(rec.PALSTIME_KIND, rec.PALSTIME) = PulseFromItem(std::max(0, ListIndex(grid, kPulse, row)));
    rec.OUTPUT_MKBRK = static_cast<std::uint8_t>(std::max(0, ListIndex(grid, kForm, row)));
    std::tie(rec.OUTPUT_FACTOR, rec.OUTPUT_STOP_FACTOR) = OutputFactorsOf(method, methodTwoStopsAtFour);
}

}  // namespace editor
