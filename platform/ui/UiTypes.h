// The small vocabulary every window of the program shares: message numbers and arguments, window handles,
// dialog results, message-box flags, keys and control notifications.
#pragma once

#include <cstdint>

namespace ui {

// A window as other code (and other threads) refer to it; 0 is no window. A handle is never reused, so a
// message posted to a window that is gone is simply not delivered.
using WindowHandle = std::uint64_t;

using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

// Application messages start here, as the program's own message numbers are counted from it.
inline constexpr unsigned kAppMessageBase = 0x8000;
// The message a worker thread receives to end its loop.
inline constexpr unsigned kQuitMessage = 0x0012;

// Dialog and message-box results.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Message-box type: one button set, one icon and one default button, or-ed together (the values screens
// pass).
namespace mb {
inline constexpr unsigned Ok = 0x0;
inline constexpr unsigned OkCancel = 0x1;
inline constexpr unsigned YesNoCancel = 0x3;
inline constexpr unsigned YesNo = 0x4;
inline constexpr unsigned ButtonMask = 0xF;
inline constexpr unsigned IconError = 0x10;
inline constexpr unsigned IconQuestion = 0x20;
inline constexpr unsigned IconWarning = 0x30;  // also the "exclamation" icon
inline constexpr unsigned IconInformation = 0x40;
inline constexpr unsigned IconMask = 0xF0;
inline constexpr unsigned DefaultButton1 = 0x000;
inline constexpr unsigned DefaultButton2 = 0x100;
inline constexpr unsigned DefaultButton3 = 0x200;
inline constexpr unsigned DefaultMask = 0xF00;
}  // namespace mb

// Keys as the pre-translation hooks and the edit filters see them.
enum class Key {
    Other,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Escape,
    Enter,
    Tab,
    Backspace,
    Delete,
    Insert,
    Space,
    Left,
    Up,
    Right,
    Down,
    Home,
    End,
    PageUp,
    PageDown,
    RightButton,  // a right mouse button press: it passes the pre-translation hooks like a key
};

// Notifications a control sends to its dialog (the command handlers of the screens are keyed by them).
enum class Notify {
    Clicked,      // button, check box, radio button pressed
    Change,       // edit text changed (also when the program sets it)
    SetFocus,     // control got the focus
    KillFocus,    // control lost the focus
    SelChange,    // combo box or list box selection changed by the operator
    SelEndOk,     // combo box choice confirmed
    DoubleClick,  // list box double click
};

}  // namespace ui
