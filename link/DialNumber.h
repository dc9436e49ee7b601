// The number a modem dials after "ATD". Stored numbers carry separators for the reader's eye ("03-1234-5678",
// "(03) 1234 5678") that a modem ignores: they are dropped. Any other character outside the dial set (digits,
// '*', '#', ',', 'W', 'P', 'T') could end the dial string or start a command of its own, so a number with one
// never reaches the modem.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The dial string, or nothing when it would be empty, longer than 23 characters or holds such a character.
std::optional<std::string> ModemDialString(std::string_view number);
