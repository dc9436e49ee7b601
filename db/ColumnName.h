// Column names built from a number ("KYOYU_ERIA%d", "CAM%02dCH%02d"): the number is checked against the run
// it belongs to before it is formatted, so no name outside the table's columns can ever reach a statement.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "db/ColumnOptions.h"
#include "platform/text/Text.h"

// "<prefix><n><suffix>", n written with at least `width` digits; n must lie in 1..count (std::out_of_range,
// which a table class's error handling takes like a database error).
inline std::string NumberedColumn(std::string_view prefix, std::size_t n, std::size_t count, int width = 1,
                                  std::string_view suffix = {}) {
    if (n < 1 || n > count) {
        throw std::out_of_range("column number " + std::to_string(n) + " outside 1-" + std::to_string(count));
    }
    // As "%0*zu" writes it; a row's numbered runs name hundreds of columns, so no formatter is run for them.
    const std::string digits = std::to_string(n);
    std::string name(prefix);
    if (width > 0 && digits.size() < static_cast<std::size_t>(width)) {
        name.append(static_cast<std::size_t>(width) - digits.size(), '0');
    }
    name += digits;
    name += suffix;
    return name;
}

// A numbered run of number columns in a description's Map: element n-1 of `run` is column
// "<prefix><n><suffix>".
template <class M, class Run>
void NumberRun(M& m, std::string_view prefix, Run& run, ColumnOptions opts = {}, int width = 1,
               std::string_view suffix = {}) {
    for (std::size_t i = 0; i < run.size(); ++i) {
        m.Number(NumberedColumn(prefix, i + 1, run.size(), width, suffix), run[i], opts);
    }
}

// The same for a run of text columns, each kept within `maxBytes`.
template <class M, class Run>
void TextRun(M& m, std::string_view prefix, Run& run, std::size_t maxBytes, ColumnOptions opts = {},
             int width = 1, std::string_view suffix = {}) {
    for (std::size_t i = 0; i < run.size(); ++i) {
        m.Text(NumberedColumn(prefix, i + 1, run.size(), width, suffix), run[i], maxBytes, opts);
    }
}
