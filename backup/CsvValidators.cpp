/*
 * Implements the three restore field checks directly over the value's bytes; each function stands
 * alone, shares no state and reports only 0 or -1.
 */
#include "backup/CsvValidators.h"

namespace backup {

int CheckNumberRange(std::string_view value, long min, long max, int allowEmpty) {
    if (value.empty()) {
        return allowEmpty == 1 ? 0 : -1;
    }
    // Digits accumulate in a long long from left to right, so "042" builds 0, 4, 42; leading zeros
    // add nothing, and with min 1 and max 99 it passes.
    long long number = 0;
    for (const char c : value) {
        if (c < '0' || c > '9') {
            return -1;
        }
        // Past any bound a field can name: stop growing, the comparison below still fails.
        if (number <= 100000000000LL) {
            number = number * 10 + (c - '0');
        }
    }
    return number >= min && number <= max ? 0 : -1;
}

int CheckCharset(std::string_view value, std::string_view allowed, int allowEmpty, int maxLen) {
    if (value.empty()) {
        return allowEmpty == 1 ? 0 : -1;
    }
    for (const char c : value) {
        // The cast makes every byte from 0x80 up fail before the lookup, so a CP932 lead or trail
        // byte is rejected even if `allowed` happened to hold it.
        if (static_cast<unsigned char>(c) >= 0x80 || allowed.find(c) == std::string_view::npos) {
            return -1;
        }
    }
    if (maxLen <= 0) {
        return 0;
    }
    return value.size() <= static_cast<std::size_t>(maxLen) ? 0 : -1;
}

int CheckLength(std::string_view value, int minLen, int maxLen) {
    const std::size_t n = value.size();
    // Each bound is tested as non-negative before it is cast to size_t, so -1 never turns into a
    // huge limit: CheckLength("abc", -1, 2) skips the lower test and fails the upper one, since 3
    // > 2.
    if (minLen >= 0 && n < static_cast<std::size_t>(minLen)) {
        return -1;
    }
    if (maxLen >= 0 && n > static_cast<std::size_t>(maxLen)) {
        return -1;
    }
    return 0;
}

}  // namespace backup
