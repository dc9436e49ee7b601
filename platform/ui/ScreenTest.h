// Test seams for screen tests: the application of the test process, keys injected through the pre-translation
// hooks (as an operator's keys arrive), the state of any control, a screenshot of any window, and waiting
// while messages and timers run.
#pragma once

#include "platform/ui/UiTypes.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace ui {
class App;
class Window;
}  // namespace ui

namespace ui::test {

// The one application of a test process (created on first use).
App& TestApp();

// A key-down and key-up at the window's focused control (or the window itself when nothing in it has the
// focus).
void PressKey(Window& window, Key key, bool shift = false, bool ctrl = false);
void PressKeyAt(QWidget* target, Key key, bool shift = false, bool ctrl = false);
// A key-down and key-up sent to the window as the window system sends an operator's key: to its focused
// control, and to nothing at all while a modal window blocks it.
void SendKeyToWindow(Window& window, Key key, bool shift = false);
// Ctrl with a letter ('A' to 'Z': Ctrl+A, Ctrl+V, ...) sent as SendKeyToWindow sends a key.
void SendCtrlKeyToWindow(Window& window, char letter);
// Types the text one character at a time into the window's focused control.
void TypeText(Window& window, std::string_view text);
// Clicks a control of the window with the mouse (nothing happens while it is disabled).
void Click(Window& window, int id);

// Choosing as an operator does, with the notifications a real choice makes.
// Combo box `id`: it takes the focus, item `index` (or the item reading `text`) becomes the choice, then
// SelChange and SelEndOk. false (nothing happens) when the combo is missing, disabled or has no such item.
bool ChooseComboItem(Window& window, int id, int index);
bool ChooseComboItem(Window& window, int id, std::string_view text);
// Grid `id`: a mouse click on cell (col, row), scrolled into view first. A left click takes the focus and
// moves the active cell (asking LeavingCell and RowChanged, which may keep it), a check-box cell toggles
// (ButtonClicked, CellChanged); a right click passes the pre-translation hooks (Key::RightButton), then
// RightClick. false when the grid or the cell is missing, or a left click left the active cell elsewhere.
bool ClickGridCell(Window& window, int id, int col, int row, bool rightButton = false);
// A left click on cell (col, row) with Shift (the rows from the active one to this one are selected) or
// Control (the row is added to the selection, or taken out of it) held, as in a grid that selects rows.
enum class Held { Shift, Control };
bool ClickGridCellHolding(Window& window, int id, int col, int row, Held held);
bool DoubleClickGridCell(Window& window, int id, int col, int row);
// Clicks the cell and types `text` into it (an edit starts with the first character; EditTextChanged per
// character); `commit` then ends the edit with Enter (CellChanged when the value changed). false when the
// cell could not be reached or took no edit (locked, display only).
bool TypeIntoGridCell(Window& window, int id, int col, int row, std::string_view text, bool commit = true);
// Clicks a list cell, opens its list and picks item `index` (CellChanged when the value changed).
bool ChooseGridListItem(Window& window, int id, int col, int row, int index);

struct ControlState {
    bool exists = false;
    std::string kind;  // the Qt class name
    std::string text;
    bool enabled = false;
    bool visible = false;  // not hidden (shown whenever its window is)
    bool focused = false;
    bool checked = false;
    bool readOnly = false;
    bool masked = false;
    int selected = -1;  // combo box, list box, tab
    std::vector<std::string> items;
};
ControlState ReadControl(const Window& window, int id);

// Texts the operator cannot read whole: a label, button, check box, radio button or frame title wider (or,
// for a wrapping label, taller) than its control, a grid's header or cell text wider than its column, or a
// text control that a sibling control covers. Empty when
// every text of the window shows whole. Describe() makes one line per finding for a test's message.
struct ClippedText {
    int id = 0;  // control ID, 0 for a control without one
    std::string text;
    std::string problem;
};
std::vector<ClippedText> FindClippedText(const Window& window);
std::string Describe(const std::vector<ClippedText>& clipped);

// Saves a picture of the window as it is drawn now (PNG).
bool SaveScreenshot(const Window& window, const std::string& path);

// Handles messages and timers for the given time (at least once).
void RunFor(int milliseconds);
// Handles messages until the condition holds or the time is up; returns the condition.
template <class Condition>
bool RunUntil(Condition condition, int milliseconds = 5000);
bool RunUntilImpl(const std::function<bool()>& condition, int milliseconds);
template <class Condition>
bool RunUntil(Condition condition, int milliseconds) {
    return RunUntilImpl(std::function<bool()>(condition), milliseconds);
}

}  // namespace ui::test
