// Window messages of the terminal link, in the application range.
#pragma once

#include "platform/ui/UiTypes.h"

// Posted by the session window to its owner when the session has ended: wParam = CommJob.Operation, lParam 0.
inline constexpr unsigned WM_COMM_DONE = ui::kAppMessageBase + 101;
