// The three field checks of a restore. Values are CP932 bytes; lengths count bytes (a double-byte character
// counts 2). Each returns 0 when the value passes, -1 when it fails.
#pragma once

#include <string_view>

namespace backup {

// Digits "0123456789" only (no sign, blank or point; leading zeros allowed) with min <= value <= max; an
// empty value passes only with allowEmpty 1.
int CheckNumberRange(std::string_view value, long min, long max, int allowEmpty);

// Every character one of `allowed` (plain ASCII, so a double-byte character always fails) and at most maxLen
// bytes (maxLen 0 or less: no length limit); an empty value passes only with allowEmpty 1.
int CheckCharset(std::string_view value, std::string_view allowed, int allowEmpty, int maxLen);

// minLen <= length <= maxLen in bytes; a negative bound is no bound.
int CheckLength(std::string_view value, int minLen, int maxLen);

}  // namespace backup
