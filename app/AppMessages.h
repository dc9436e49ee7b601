// Window messages of the shell, in the application range.
#pragma once

#include "platform/ui/UiTypes.h"

// The main-menu view asks the main window to close, exactly as the close box does.
inline constexpr unsigned WM_EXIT_REQUEST = ui::kAppMessageBase + 308;
// A second start of the program asks the running one to come to the front.
inline constexpr unsigned WM_BRING_TO_FRONT = ui::kAppMessageBase + 309;
