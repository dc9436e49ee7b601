// Qt key events in the terms the screens use: the key, and the character code a key-down types (Backspace 8,
// Tab 9, Enter 13, ESC 27, Ctrl+C 3, Ctrl+V 22, ...), 0 when it types none.
#pragma once

#include "platform/ui/UiTypes.h"

class QKeyEvent;

namespace ui {

Key KeyFromQt(int qtKey);
int QtKeyFromKey(Key key);
unsigned CharCodeOf(const QKeyEvent& event);

}  // namespace ui
