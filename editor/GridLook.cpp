/*
 * Gives grids the editor's common look and locks a whole grid.
 */
#include "editor/GridLook.h"

#include "platform/ui/CSpreadSheet.h"

namespace editor {

void StandardGridLook(ui::CSpreadSheet& grid) {
    grid.SetSelectMode(ui::CSpreadSheet::SelectMode::SingleCell);
    grid.SetFontSize(10.0);
    grid.SetSelectionColors(0xC56A31, 0xFFFFFF);
    grid.SetFocusMark(false);
}

// Columns 1 to the count are each selected with row -1 before they are locked. Column 0 is never
// selected.
void LockWholeGrid(ui::CSpreadSheet& grid) {
    for (int col = 1; col <= grid.GetColumnCount(); ++col) {
        grid.SelectColumn(col);
        grid.SelectRow(-1);
        grid.SetLocked(true);
    }
}

}  // namespace editor
