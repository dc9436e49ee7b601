// Keys as data: a dialog's key table says which button each key presses, and how. The dialog consults it in
// its own key step (Dialog::PreTranslateMessage), after a grid that is editing a cell has had Enter and ESC.
#pragma once

#include "platform/ui/UiTypes.h"

#include <vector>

namespace ui {

namespace key_flag {
inline constexpr unsigned IfEnabled = 1u << 0;    // presses the button only while it is enabled
inline constexpr unsigned Swallow = 1u << 1;      // the key is consumed also when it pressed nothing
inline constexpr unsigned FocusButton = 1u << 2;  // the button gets the focus afterwards
inline constexpr unsigned Shift = 1u << 3;        // the key with Shift held (otherwise without)
// Rows of Key::RightButton name a grid instead of a button: the press is swallowed while that grid edits a
// cell (WhileEditing) or has the focus (WhileFocused).
inline constexpr unsigned WhileEditing = 1u << 4;
inline constexpr unsigned WhileFocused = 1u << 5;
}  // namespace key_flag

// The push button of the dialog that has the focus (for Enter on a button).
inline constexpr int kFocusedButton = -2;

struct KeyBinding {
    Key key = Key::Other;
    int button = 0;  // control ID of the button the key presses, or kFocusedButton
    unsigned flags = 0;
};

using KeyTable = std::vector<KeyBinding>;

}  // namespace ui
