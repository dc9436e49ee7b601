#pragma once

#include <string_view>

struct KIHON_REC;

namespace editor {

// Reads the terminal's M_KIHON row into `rec`, its stamps included; false on a database error and when the
// terminal has no row, so that no caller writes a row it never read.
bool ReadKihonRow(std::string_view termId, KIHON_REC& rec);

}  // namespace editor
