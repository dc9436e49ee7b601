// Message boxes with the button sets, icons and default buttons the screens name (ui::mb flags) and their
// results (IDOK, IDCANCEL, IDYES, IDNO). A box asked for on a worker thread is shown by the UI thread while
// the worker waits for the answer. Yes/No boxes cannot be escaped: ESC and the close box do nothing there.
#pragma once

#include "platform/ui/UiTypes.h"

#include <string_view>

namespace ui {

class Window;

// `owner` may be null (no owner window). The text is shown as plain text, its line ends as line breaks.
int MessageBox(const Window* owner, std::string_view text, std::string_view caption, unsigned type = mb::Ok);

}  // namespace ui
