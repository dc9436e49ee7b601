// Terminal IDs no terminal may be registered under (terminal selection registers 8 ASCII digits), for the
// tests of every way an ID enters from outside: a registration read, a backup set's name.
#pragma once

#include <array>

struct BadTermId {
    const char* name;  // a test-name suffix
    const char* id;    // UTF-8
};

inline constexpr std::array<BadTermId, 9> kBadTermIds{{
    {"Letter", "1234567A"},
    {"TrailingBlank", "1234567 "},
    {"LeadingBlank", " 1234567"},
    {"AllBlanks", "        "},
    {"SevenDigits", "1234567"},
    {"NineDigits", "123456789"},
    {"FullWidthDigits", "１２３４"},  // 8 bytes in CP932, as wide as the ID field of a record
    {"QuoteAndPercent", "C'%;*? 1"},
    {"SignedNumber", "+1234567"},
}};
