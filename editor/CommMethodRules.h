#pragma once
// Which communication methods report destinations A to C may use, by terminal mode and line kind, and the
// drop-down labels of those methods. Read-only data: any thread may use it.

#include <string_view>

struct KIHON_REC;

namespace editor {

constexpr int kCommMethodSlots = 10;

// The TAB-separated labels of the allowed methods in drop-down order; empty for a mode or line kind outside
// 0-3.
std::string_view CommMethodLabelList(int terminalMode, int lineKind);

// The first slot 0-9 holding the code; -1 when none does or the combination does not exist.
int IndexOfCommMethod(int terminalMode, int lineKind, int code);

// The code in a slot; -1 for an unused slot, a slot outside 0-9 or a combination that does not exist.
int CommMethodAt(int terminalMode, int lineKind, int slot);

// The replacement for a method that is not allowed: the code of slot 0 of the mode's rows.
int DefaultCommMethod(int terminalMode);

// Replaces each of TUHOSAKI_COMMFORM_A..C that the combination does not allow by DefaultCommMethod. 1 when
// all three were allowed, 0 when one was replaced. A combination outside 0-3 allows nothing and changes
// nothing (0): there is no row to compare with and no sound default to write.
int CheckCommMethods(KIHON_REC& rec, int terminalMode, int lineKind);

}  // namespace editor
