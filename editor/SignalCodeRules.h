#pragma once
// The rules of a three-digit signal code cell: "___" means no code, otherwise three digits.

#include <optional>
#include <string>
#include <string_view>

namespace editor {

inline constexpr std::string_view kNoSignalCode = "___";

// What a cell keeps while it is typed in: its leading run of '_' when it begins with one, else its leading
// run of digits.
std::string FilterSignalCodeTyping(std::string_view text);

// The cell's text once it is left: "___" when empty or beginning with '_', else the number in three digits.
std::string SignalCodeOnLeave(std::string_view text);

// The code to store for a cell's text (blanks trimmed, every '_' removed): "___" when nothing is left, the
// number in three digits, or nothing when a character other than a digit remains.
std::optional<std::string> ValidateSignalCode(std::string_view text);

}  // namespace editor
