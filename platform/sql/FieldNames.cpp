#include "platform/sql/FieldNames.h"

#include <algorithm>

namespace sql {

namespace {

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

}  // namespace

int FieldNames::Find(std::string_view name) const {
    // Callers almost always spell a name as the table does, and a row is mostly read column after column in
    // the table's order: the exact pass starts after the column found last, so that each lookup of such a
    // read matches at its first comparison.
    // Where a query names two columns alike, the first is meant, and the search starts at the first column.
    if (!unique_) {
        std::vector<std::string_view> sorted(names_.begin(), names_.end());
        std::sort(sorted.begin(), sorted.end());
        unique_ = std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
    }
    const std::size_t count = names_.size();
    const std::size_t start = *unique_ ? next_ : 0;
    for (std::size_t k = 0, i = start; k < count; ++k, i = i + 1 == count ? 0 : i + 1) {
        if (names_[i] == name) {
            next_ = i + 1 == count ? 0 : i + 1;
            return static_cast<int>(i);
        }
    }
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (SameName(names_[i], name)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace sql
