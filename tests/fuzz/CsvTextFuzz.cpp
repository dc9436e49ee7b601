// The backup files' line reader on any bytes: lines come back as the file holds them (CR LF or LF taken off),
// plain fields joined with "," give the line back whole, every comma byte ends a field (a comma is never the
// trail byte of a double-byte character, so no lead byte before it hides it), and the comma escape leaves no
// comma and round-trips on CP932 text.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "backup/CsvText.h"
#include "platform/text/Text.h"
#include "tests/fuzz/support/Check.h"

namespace {

std::vector<std::string> ReadLines(const std::string& content) {
    std::vector<std::string> lines;
    std::FILE* file = ::fmemopen(const_cast<char*>(content.data()), content.size(), "rb");
    if (file == nullptr) {
        return lines;
    }
    // Bounds beyond any fuzz input: every line comes back whole.
    backup::LineReader reader(file, content.size(), content.size());
    std::string line;
    while (reader.Next(line)) {
        lines.push_back(line);
        FUZZ_CHECK(lines.size() <= content.size() + 1);
    }
    FUZZ_CHECK(!reader.TooLarge());
    std::fclose(file);
    return lines;
}

std::vector<std::string> ExpectedLines(const std::string& content) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < content.size()) {
        std::size_t end = content.find('\n', at);
        std::string line = content.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (end != std::string::npos && !line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
        at = end == std::string::npos ? content.size() : end + 1;
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string content(reinterpret_cast<const char*>(data), size);
    FUZZ_CHECK(ReadLines(content) == ExpectedLines(content));

    for (const std::string& line : ExpectedLines(content)) {
        backup::LineCursor cursor(line);
        std::string joined;
        std::size_t fields = 0;
        while (!cursor.AtEnd()) {
            const std::string_view field = cursor.TakePlain();
            FUZZ_CHECK(++fields <= line.size() + 1);
            joined += (fields > 1 ? "," : "") + std::string(field);
        }
        FUZZ_CHECK(joined == line);
        FUZZ_CHECK(fields == static_cast<std::size_t>(std::count(line.begin(), line.end(), ',')) + 1);

        const std::string escaped = backup::EscapeCommas(line);
        FUZZ_CHECK(!backup::HoldsChar(escaped, ','));
        bool lossy = false;
        text::FromCp932(line, &lossy);
        // A lone lead byte before a comma would pair with the "~" of its escape: only text is escaped.
        if (!lossy && line.find("~&") == std::string::npos) {
            FUZZ_CHECK(backup::UnescapeCommas(escaped) == line);
        }
        backup::LineCursor quoted(line);
        for (std::size_t n = 0; !quoted.AtEnd(); ++n) {
            quoted.TakeQuoted();
            FUZZ_CHECK(n <= line.size());
        }
    }
    return 0;
}
