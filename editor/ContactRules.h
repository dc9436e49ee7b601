// The rules of the contact grids apart from any screen: what each list cell's item means in the input and
// output rows, the alarm-output cells and their check, and the device list they choose from.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/TermConstructRec.h"

namespace editor {

// Item texts of the list cells.
std::vector<std::string> DetectionTimeItems();        // 16
std::vector<std::string> NonActivityItems();          // 110: "なし", 0.5 to 23.5 hours, 1 to 62 days
std::vector<std::string> PulseTimeItems();            // 120: "なし", 1 to 59 seconds, 1 to 60 minutes
const std::vector<std::string>& OutputMethodItems();  // 9, OUTPUT_METHOD = item + 1

// A list cell's items as the grid takes them (separated by tabs), the item of a text (0 when it is none of
// them) and the text of an item (empty when out of range).
std::string TabList(const std::vector<std::string>& items);
int ItemOf(const std::vector<std::string>& items, const std::string& text);
const std::string& ItemAt(const std::vector<std::string>& items, int index);

// INPUT_KIND: items 0-3 are 0, 1, 2, 4; a stored 3 shows as item 2.
int InputKindToItem(int inputKind);
std::uint8_t InputKindFromItem(int item);
// Non-activity time: item <-> (MIDOSA_KIND, MIDOSA_JIKAN).
int NonActivityToItem(int kind, int time);
std::pair<std::uint8_t, std::uint8_t> NonActivityFromItem(int item);
// Pulse time: item <-> (PALSTIME_KIND, PALSTIME).
int PulseToItem(int kind, int time);
std::pair<std::uint8_t, std::uint8_t> PulseFromItem(int item);
bool IsPulseMethod(int outputMethod);
// OUTPUT_FACTOR and OUTPUT_STOP_FACTOR of a method.
std::pair<std::uint8_t, std::uint8_t> OutputFactors(int outputMethod);

// A name cell: empty for a stored name of only "_"; a cell saved empty stores `length` "_".
std::string NameToCell(const std::string& stored);
std::string NameFromCell(const std::string& cell, std::size_t length);

// The device list of the alarm-output cells: two blanks, "T-01", then the present input expansion devices
// "I-nn", output expansion devices "O-nn" and schedulers "S-nn"; only the blank and "T-01" for modes 2 and 3.
std::vector<std::string> AlarmDeviceItems(const TERMCONSTRUCT_REC& config, int tuhoMode);
// KEIHO_OUTn into its two cells ("T0103" -> "T-01", "03"; anything not of a device letter -> "", "").
std::pair<std::string, std::string> AlarmOutToCells(const std::string& stored);
// The two cells into KEIHO_OUTn: "_____" when no device; else letter, device digits and "%02d" channel.
std::string AlarmOutFromCells(const std::string& device, const std::string& channel);
// The check of one alarm output (n 1 or 2): empty when good, else its message.
std::string CheckAlarmOutput(int n, const std::string& device, const std::string& channel);

// A signal-code cell once left: the digits as a `width`-digit number, or `width` "_" when nothing is left.
std::string SignalCellOnLeave(std::string_view text, int width);

}  // namespace editor
