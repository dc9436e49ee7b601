// Handing a document to the desktop: whatever program the user's desktop opens such files (or URLs) with.
#pragma once

#include <string>

namespace os {

// Opens `document` (an absolute file path or a URL) with the desktop's handler, through xdg-open started as a
// process of its own (never a shell). True when xdg-open reported success, or is still busy handing the
// document over after a few seconds; false, with `error` set when given, otherwise.
bool OpenDocument(const std::string& document, std::string* error = nullptr);

}  // namespace os
