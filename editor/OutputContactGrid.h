// The output-contact grid the contact pages share (the transmitter's own outputs, an input expansion
// device's outputs, an output expansion device): contact name, output method, pulse time and output form, one
// row per contact, and how a row maps to its OUTPUTDEV_REC; the items and their meanings are ContactRules'.
#pragma once

#include <cstdint>
#include <utility>

struct OUTPUTDEV_REC;

namespace ui {
class CSpreadSheet;
}

namespace editor {

// The factors a save writes with an output method (ContactRules' OutputFactors); `methodTwoStopsAtFour`: the
// output expansion device writes method 2 with stop factor 4 instead of 3.
std::pair<std::uint8_t, std::uint8_t> OutputFactorsOf(int method, bool methodTwoStopsAtFour);

// Columns, headings, widths and lists of a grid of `rows` contacts.
void SetupOutputGrid(ui::CSpreadSheet& grid, int rows);
// Shows a contact in its row: the name (empty when only "_"), method, pulse time (open only for a pulse
// method, else "なし" and locked) and form.
void FillOutputRow(ui::CSpreadSheet& grid, int row, const OUTPUTDEV_REC& rec);
// After a method was chosen in the row: a pulse method opens the pulse time, any other sets it to "なし" and
// locks it.
void ApplyPulseRule(ui::CSpreadSheet& grid, int row);
// The row's name (24 "_" when empty), method, pulse time, form and the method's factors into `rec`; the keys,
// times and stamps stay as they are.
void ReadOutputRow(ui::CSpreadSheet& grid, int row, OUTPUTDEV_REC& rec, bool methodTwoStopsAtFour);

}  // namespace editor
