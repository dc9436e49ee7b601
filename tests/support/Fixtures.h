// Stored fixtures: what the program writes, compared byte for byte with a file kept next to the test.
// A failure names the first difference by its meaning (record key and byte offset, table row and column, CSV
// file line and column), not only its position.
//
// To write the fixtures anew from the program's present output (after a deliberate change of what it
// writes), run the tests with QUILMAR_UPDATE_FIXTURES=1, read the changed files against the layouts, and
// commit them with the change:
//     QUILMAR_UPDATE_FIXTURES=1 ctest -R Fixture
// Such a run always fails: every fixture it writes is reported as a failure that says what changed, so that a
// stray export of the variable can never turn a run green. Run the tests again without it to see them pass.
// The full test command (scripts/test.sh) refuses to run while the variable is set.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/sql/Schema.h"
#include "platform/sql/Sql.h"
#include "platform/text/Text.h"

namespace fixtures {

// The meaning of the first differing byte `at` of the two texts.
using Explain =
    std::function<std::string(const std::string& actual, const std::string& expected, std::size_t at)>;

inline bool Updating() {
    const char* v = std::getenv("QUILMAR_UPDATE_FIXTURES");
    return v != nullptr && std::string_view(v) == "1";
}

// A fixture file under the source tree's tests/ folder.
inline std::filesystem::path PathOf(const std::string& relative) {
    const char* source = std::getenv("QUILMAR_SOURCE_DIR");
    return std::filesystem::path(source != nullptr ? source : ".") / "tests" / relative;
}

inline std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t end = text.find('\n', from);
        lines.push_back(text.substr(from, end == std::string::npos ? std::string::npos : end - from));
        if (end == std::string::npos) {
            break;
        }
        from = end + 1;
    }
    return lines;
}

inline std::size_t LineOf(const std::string& text, std::size_t at) {
    return static_cast<std::size_t>(std::count(
        text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::min(at, text.size())), '\n'));
}

// Bytes outside printable ASCII as \xHH, so that zero bytes, blanks, CR and two-byte characters show.
inline std::string Escaped(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b > 0x20 && b < 0x7F && b != '\\') {
            out += c;
        } else {
            out += text::StrPrintf("\\x%02X", b);
        }
    }
    return out;
}

inline std::string Unescaped(std::string_view escaped) {
    std::string out;
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] == '\\' && i + 3 < escaped.size() && escaped[i + 1] == 'x') {
            out += static_cast<char>(std::stoi(std::string(escaped.substr(i + 2, 2)), nullptr, 16));
            i += 3;
        } else {
            out += escaped[i];
        }
    }
    return out;
}

// Line and byte within the line.
inline std::string ExplainLine(const std::string& actual, const std::string& expected, std::size_t at) {
    const std::size_t line = LineOf(expected, at);
    const std::size_t start = expected.rfind('\n', at == 0 ? 0 : at - 1);
    const std::size_t column = start == std::string::npos || at == 0 ? at : at - start - 1;
    const std::vector<std::string> a = SplitLines(actual), e = SplitLines(expected);
    return text::StrPrintf("line %zu, byte %zu of the line\n  got  %s\n  want %s", line + 1, column + 1,
                           line < a.size() ? Escaped(a[line]).c_str() : "(no such line)",
                           line < e.size() ? Escaped(e[line]).c_str() : "(no such line)");
}

// The stored fixture's bytes; false when it cannot be read.
inline bool ReadFixture(const std::filesystem::path& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Where `actual` first differs from `expected`, by its meaning.
inline std::string Difference(const std::string& relative, const std::string& actual,
                              const std::string& expected, const Explain& explain) {
    const auto diff = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    const auto at = static_cast<std::size_t>(diff.first - actual.begin());
    std::string what = text::StrPrintf("%s differs at byte %zu", relative.c_str(), at);
    if (actual.size() != expected.size()) {
        what += text::StrPrintf(" (%zu bytes, the fixture %zu)", actual.size(), expected.size());
    }
    return what + ": " + explain(actual, expected, at);
}

// An update run writes the fixture from `actual` and fails, saying what it changed: an update is never a
// pass.
inline ::testing::AssertionResult Rewrite(const std::filesystem::path& path, const std::string& relative,
                                          const std::string& actual, const Explain& explain) {
    std::string before;
    const bool existed = ReadFixture(path, before);
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << actual;
    out.close();
    if (!out) {
        return ::testing::AssertionFailure() << path.string() << " could not be written";
    }
    std::string what;
    if (!existed) {
        what = "written anew";
    } else if (before == actual) {
        what = "rewritten, unchanged";
    } else {
        what = "rewritten; it was: " + Difference(relative, actual, before, explain);
    }
    return ::testing::AssertionFailure()
           << path.string() << " " << what
           << "\n(QUILMAR_UPDATE_FIXTURES=1: an update run always fails. Read the file against its layout, "
              "then run the tests again without the variable.)";
}

// Compares `actual` with the stored fixture (or writes it, when updating).
inline ::testing::AssertionResult Matches(const std::string& relative, const std::string& actual,
                                          const Explain& explain = ExplainLine) {
    const std::filesystem::path path = PathOf(relative);
    if (Updating()) {
        return Rewrite(path, relative, actual, explain);
    }
    std::string expected;
    if (!ReadFixture(path, expected)) {
        return ::testing::AssertionFailure()
               << path.string() << " is missing; QUILMAR_UPDATE_FIXTURES=1 writes it from the present output";
    }
    if (actual == expected) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << Difference(relative, actual, expected, explain);
}

// Registration records: one line per record, its 112 bytes escaped.
inline std::string RecordLines(const std::vector<std::string>& records) {
    std::string out;
    for (const std::string& r : records) {
        out += Escaped(r) + "\n";
    }
    return out;
}

inline std::string ExplainRecord(const std::string& actual, const std::string& expected, std::size_t at) {
    const std::size_t line = LineOf(expected, at);
    const std::vector<std::string> a = SplitLines(actual), e = SplitLines(expected);
    const std::string got = line < a.size() ? Unescaped(a[line]) : std::string();
    const std::string want = line < e.size() ? Unescaped(e[line]) : std::string();
    const auto diff = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
    const auto off = static_cast<std::size_t>(diff.first - got.begin());
    const auto byteAt = [off](const std::string& r) {
        return off < r.size() ? text::StrPrintf("0x%02X", static_cast<unsigned char>(r[off]))
                              : std::string("none");
    };
    return text::StrPrintf("slot %zu (key %s), offset %zu: got %s want %s\n  got  %s\n  want %s", line,
                           want.substr(0, 4).c_str(), off, byteAt(got).c_str(), byteAt(want).c_str(),
                           Escaped(got).c_str(), Escaped(want).c_str());
}

// Table rows: for each table a line "[NAME]", a line of its column names and one line per row, the values
// separated by '|' (NULL as "<NULL>").
inline std::string ExplainRow(const std::string& actual, const std::string& expected, std::size_t at) {
    const std::vector<std::string> a = SplitLines(actual), e = SplitLines(expected);
    const std::size_t line = LineOf(expected, at);
    std::size_t header = line;
    while (header > 0 && !(e[header - 1].size() > 1 && e[header - 1].front() == '[')) {
        --header;
    }
    const auto split = [](const std::string& s) {
        std::vector<std::string> f;
        std::size_t from = 0;
        for (;;) {
            const std::size_t bar = s.find('|', from);
            f.push_back(s.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
            if (bar == std::string::npos) {
                return f;
            }
            from = bar + 1;
        }
    };
    if (header == 0 || line >= e.size() || line >= a.size() || line == header) {
        return ExplainLine(actual, expected, at);
    }
    const std::vector<std::string> names = split(e[header]), got = split(a[line]), want = split(e[line]);
    std::size_t c = 0;
    while (c < got.size() && c < want.size() && got[c] == want[c]) {
        ++c;
    }
    const std::string key = want.size() > 2 ? want[0] + "|" + want[1] + "|" + want[2] : e[line];
    return text::StrPrintf("%s row %s..., column %s: got \"%s\" want \"%s\"", e[header - 1].c_str(),
                           key.c_str(), c < names.size() ? names[c].c_str() : "(past the last)",
                           c < got.size() ? got[c].c_str() : "(none)",
                           c < want.size() ? want[c].c_str() : "(none)");
}

// The rows of `table` in the form ExplainRow reads, ordered by `orderBy`. Stamps (UPDATE, READDATE,
// WRITEDATE) that hold a time show as "*" when `maskStamps`, so that rows written now compare.
inline std::string TableRows(sql::Connection& db, const std::string& table, const std::string& orderBy,
                             bool maskStamps = false) {
    const sql::Recordset rs(db, "SELECT * FROM " + sql::QuoteIdent(table) + " ORDER BY " + orderBy);
    std::string out = "[" + table + "]\n";
    for (int i = 0; i < rs.FieldCount(); ++i) {
        out += (i == 0 ? "" : "|") + rs.FieldName(i);
    }
    out += "\n";
    for (sql::Recordset r = rs; !r.IsEOF(); r.MoveNext()) {
        for (int i = 0; i < r.FieldCount(); ++i) {
            const sql::Value v = r.Field(i);
            const std::string& name = r.FieldName(i);
            const bool stamp = name == "UPDATE" || name == "READDATE" || name == "WRITEDATE";
            std::string shown = !v ? "<NULL>" : (maskStamps && stamp && !v->empty() ? "*" : *v);
            for (std::size_t p = shown.find_first_of("|\n"); p != std::string::npos;
                 p = shown.find_first_of("|\n", p + 4)) {
                shown.replace(p, 1, text::StrPrintf("\\x%02X", static_cast<unsigned char>(shown[p])));
            }
            out += (i == 0 ? "" : "|") + shown;
        }
        out += "\n";
    }
    return out;
}

// Every table of a schema, each ordered by its key.
inline std::string AllRows(sql::Connection& db, const std::vector<sql::TableDef>& tables, bool maskStamps) {
    std::string out;
    for (const sql::TableDef& t : tables) {
        std::string order;
        for (const std::string& k : t.primaryKey) {
            order += (order.empty() ? "" : ", ") + sql::QuoteIdent(k);
        }
        out += TableRows(db, t.name, order.empty() ? "rowid" : order, maskStamps);
    }
    return out;
}

// CSV files (CP932, CRLF): line, column by its header name, and both lines with CR shown.
inline Explain ExplainCsv(const std::string& fileName) {
    return [fileName](const std::string& actual, const std::string& expected, std::size_t at) {
        const std::size_t line = LineOf(expected, at);
        const std::vector<std::string> a = SplitLines(actual), e = SplitLines(expected);
        const std::size_t start =
            at == 0
                ? 0
                : (expected.rfind('\n', at - 1) == std::string::npos ? 0 : expected.rfind('\n', at - 1) + 1);
        std::size_t column = 0;
        bool quoted = false;
        for (std::size_t i = start; i < at && i < expected.size(); ++i) {
            if (expected[i] == '"') {
                quoted = !quoted;
            } else if (expected[i] == ',' && !quoted) {
                ++column;
            }
        }
        std::string name;
        if (!e.empty()) {
            std::size_t n = 0, from = 0;
            const std::string head = e[0];
            while (n < column && from != std::string::npos) {
                from = head.find(',', from);
                from = from == std::string::npos ? from : from + 1;
                ++n;
            }
            if (from != std::string::npos) {
                name = text::FromCp932(head.substr(from, head.find(',', from) - from));
            }
        }
        const auto show = [](const std::vector<std::string>& lines, std::size_t i) {
            if (i >= lines.size()) {
                return std::string("(no such line)");
            }
            bool lossy = false;
            std::string shown = text::FromCp932(lines[i], &lossy);
            if (lossy) {
                return Escaped(lines[i]);
            }
            for (std::size_t cr = shown.find('\r'); cr != std::string::npos; cr = shown.find('\r', cr)) {
                shown.replace(cr, 1, "\\r");
            }
            return shown;
        };
        return text::StrPrintf("%s line %zu, column %zu (%s)\n  got  %s\n  want %s", fileName.c_str(),
                               line + 1, column + 1, name.c_str(), show(a, line).c_str(),
                               show(e, line).c_str());
    };
}

}  // namespace fixtures
