// Window messages of the terminal link, in the application range.
#pragma once

#include "platform/ui/UiTypes.h"

// Posted by the session window to its owner when the session has ended: wParam = CommJob.Operation, lParam 0.
inline constexpr unsigned WM_COMM_DONE = ui::kAppMessageBase + 101;

// Posted by the registration read/write screen to the per-terminal menu after a registration read that may
// have selected, created or renamed the current terminal (no arguments): the menu shows it again.
inline constexpr unsigned WM_MENU_REFRESH = ui::kAppMessageBase + 100;
