// Texts the report fillers share: the terminal ID as reports show it, unset fields, labels of coded values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/text/Text.h"

namespace report_text {

// "%-2.2s-%-6.6s": the first two characters, a hyphen, the next six, each padded with blanks.
inline std::string DisplayTermId(std::string_view id) {
    const std::string head(id.substr(0, std::min<std::size_t>(2, id.size())));
    const std::string rest(id.size() > 2 ? id.substr(2, 6) : std::string_view());
    return text::StrPrintf("%-2.2s-%-6.6s", head.c_str(), rest.c_str());
}

// "%-2.2s-%s": the first two characters, a hyphen, the rest.
inline std::string DisplayTermIdRest(std::string_view id) {
    const std::string head(id.substr(0, std::min<std::size_t>(2, id.size())));
    const std::string rest(id.size() > 2 ? id.substr(2) : std::string_view());
    return text::StrPrintf("%-2.2s-%s", head.c_str(), rest.c_str());
}

// A text field is unset when it is empty or begins with "_".
inline bool IsUnset(std::string_view s) {
    return s.empty() || s.front() == '_';
}

inline std::string Blanks(std::size_t n) {
    return std::string(n, ' ');
}

// The field, or n blanks when it is unset.
inline std::string OrBlanks(const std::string& s, std::size_t n) {
    return IsUnset(s) ? Blanks(n) : s;
}

// labels[value], or `other` for a value the table does not have.
inline std::string Label(std::initializer_list<const char*> labels, long value, const char* other = "") {
    if (value < 0 || static_cast<std::size_t>(value) >= labels.size()) {
        return other;
    }
    return *(labels.begin() + value);
}

// 0 "Olvar", 1 "PD-2", 2 "小型送信機", 3 "ZUR-2", any other value empty.
inline std::string TerminalKindName(long mode) {
    return Label({"Olvar", "PD-2", "小型送信機", "ZUR-2"}, mode);
}

// The decimal value of the leading digits (0 when there are none).
inline long LeadingNumber(std::string_view s) {
    long v = 0;
    for (const char c : s) {
        if (c < '0' || c > '9') {
            break;
        }
        v = v * 10 + (c - '0');
        if (v > 999999999L) {
            break;
        }
    }
    return v;
}

inline std::string Num(long v) {
    return std::to_string(v);
}
inline std::string Num2(long v) {
    return text::StrPrintf("%02ld", v);
}

template <class Array>
long CountSet(const Array& flags) {
    long n = 0;
    for (const auto f : flags) {
        n += f == 1 ? 1 : 0;
    }
    return n;
}

}  // namespace report_text
