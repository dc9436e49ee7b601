// The number a new entry of a page's list takes (a guard destination, an expansion device, an access
// controller) and the limit of its list. Both are decided inside the save's write transaction, from the rows
// as the terminal's database holds them then, never from what the page read when it opened: an entry another
// operator added meanwhile counts, and no two saves take one number (the transaction holds the database's
// write lock from its start to its commit, so no other program adds a row in between).
#pragma once

#include <string>
#include <string_view>

#include "editor/DeviceSlots.h"

namespace ui {
class Window;
}

namespace editor {

// What a take answers instead of a number.
inline constexpr int kListFull = 0;      // the list holds `limit` entries, or no number up to it is free
inline constexpr int kListNotRead = -1;  // the stored rows could not be read

// The lowest guard destination number the current terminal does not use (M_KEIBISAKI), while it has fewer
// than `limit` destinations.
int TakeGuardDestNumber(int limit);
// The lowest free slot of the kind in the current terminal's device configuration (M_TERMCONSTRUCT), while
// fewer than `limit` devices of the kind are configured.
int TakeDeviceNumber(DeviceKind kind, int limit);

// The box of a list at its limit: the list's own text, caption "確認", question icon.
void LimitBox(const ui::Window* owner, std::string_view text);
// The texts of that box, with the limit of the terminal mode.
std::string GuardDestFullText(int terminalMode);
std::string InputDevFullText(int terminalMode);
std::string OutputDevFullText();
std::string AccessCtrlFullText(int terminalMode);

}  // namespace editor
