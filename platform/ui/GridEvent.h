// Grid events as a window receives them (Window::MapGridEvent): one kind and one record of arguments, so a
// screen maps them on the window like its commands and they outlive a grid page that is made again.
#pragma once

#include <functional>

namespace ui {

enum class GridEvent {
    CellChanged,      // col, row: the operator changed a cell's value
    EditTextChanged,  // col, row: the operator typed in the cell editor
    LeavingCell,      // col, row, newCol, newRow; set `cancel` to keep the active cell
    RowChanged,       // row, newRow; set `cancel` to keep the active row
    ButtonClicked,    // col, row, down: a check cell toggled
    DoubleClick,      // col, row
    RightClick,       // col, row, x, y
    MouseUp,          // button (1 left, 2 right, 4 middle), shift, x, y
    TopLeftChanged,   // col, row: the first visible cell after scrolling
    SetFocus,         // the grid got the focus
    KillFocus,        // the grid lost the focus
};

struct GridEventArgs {
    int col = 0;
    int row = 0;
    int newCol = 0;
    int newRow = 0;
    int x = 0;
    int y = 0;
    int button = 0;
    int shift = 0;
    bool down = false;
    bool cancel = false;  // LeavingCell, RowChanged: the handler refuses the move
};

using GridHandler = std::function<void(GridEventArgs&)>;

// Change events: silenced while the screen fills its own controls (FillGuard).
inline bool IsChangeEvent(GridEvent event) {
    return event == GridEvent::CellChanged || event == GridEvent::EditTextChanged ||
           event == GridEvent::ButtonClicked;
}

}  // namespace ui
