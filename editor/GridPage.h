// What the editor's grid pages share beyond the page protocol: the frame of their template (the terminal's ID
// and name, the F2/F9/F12/ESC buttons), the key buttons along the foot of the full-height pages, their error
// box, the save that writes all of a page's rows in one transaction, and the text rules of their cells.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/ui/DialogTemplate.h"

namespace ui {
class Window;
}

namespace editor {

// A page template of the page area's size with the header statics 1295/1296 and the four buttons; the page
// adds its own controls.
ui::DialogTemplate GridPageTemplate(int id);
// Appends the key buttons along the foot of a full-height page (y 388): F2 save, F4 delete when `deleteId`
// is not 0, F9 print, F12 help and ESC cancel.
void AddFootKeyButtons(ui::DialogTemplate& t, int deleteId = 0);

void ErrorBox(const ui::Window* owner, std::string_view text, std::string_view caption = "エラー");

// Runs a page's table writes in one transaction on the terminal connection: all of them stand or none does.
// `writes` returns nullptr when every write was done, else the message of the one that failed; that message
// (or `commitFailure` when the commit itself fails) is shown and nothing is kept. True when committed.
bool WriteInOneTransaction(const ui::Window* owner, std::string_view commitFailure,
                           const std::function<const char*()>& writes);

// `text` without any `c`.
std::string Without(std::string_view text, char c);
// `text` up to its first character that is not a single-byte printable one (0x21-0x7E): what an address or a
// sub-address cell keeps of typing.
std::string PrintableRun(std::string_view text);
// Whether `text` holds a character beyond single-byte ASCII.
bool HasWideCharacter(std::string_view text);

}  // namespace editor
