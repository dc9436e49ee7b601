#include "reportapp/ReportLayout.h"

#include <charconv>

namespace report {

namespace {

std::vector<std::string_view> Split(std::string_view text, char sep) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(sep, start);
        parts.push_back(
            text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) {
            return parts;
        }
        start = at + 1;
    }
}

std::optional<int> Number(std::string_view s) {
    int v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || v < 1) {
        return std::nullopt;
    }
    return v;
}

std::optional<LayoutColumn> ParseColumn(std::string_view column) {
    const std::size_t c1 = column.find(':');
    const std::size_t c2 = c1 == std::string_view::npos ? c1 : column.find(':', c1 + 1);
    if (c2 == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view range = column.substr(0, c1);
    const std::size_t dash = range.find('-');
    const auto first = Number(range.substr(0, dash));
    const auto last = dash == std::string_view::npos ? first : Number(range.substr(dash + 1));
    const auto width = Number(column.substr(c1 + 1, c2 - c1 - 1));
    if (!first || !last || !width || *last < *first) {
        return std::nullopt;
    }
    return LayoutColumn{*first, *last, *width, std::string(column.substr(c2 + 1))};
}

}  // namespace

std::string FormatSections(const std::vector<LayoutSection>& sections) {
    std::string out;
    for (const LayoutSection& s : sections) {
        if (!out.empty()) {
            out += '\n';
        }
        out += s.table + '\t' + (s.card ? "card" : "list") + '\t' + (s.newPage ? "page" : "-");
        for (const LayoutColumn& c : s.columns) {
            out += '\t' + std::to_string(c.first);
            if (c.last != c.first) {
                out += '-' + std::to_string(c.last);
            }
            out += ':' + std::to_string(c.width) + ':' + c.caption;
        }
    }
    return out;
}

std::optional<std::vector<LayoutSection>> ParseSections(std::string_view text) {
    std::vector<LayoutSection> sections;
    if (text.empty()) {
        return sections;
    }
    for (const std::string_view line : Split(text, '\n')) {
        const std::vector<std::string_view> fields = Split(line, '\t');
        if (fields.size() < 4 || fields[0].empty() || (fields[1] != "list" && fields[1] != "card") ||
            (fields[2] != "page" && fields[2] != "-")) {
            return std::nullopt;
        }
        LayoutSection s{std::string(fields[0]), fields[1] == "card", fields[2] == "page", {}};
        for (std::size_t i = 3; i < fields.size(); ++i) {
            const auto column = ParseColumn(fields[i]);
            if (!column) {
                return std::nullopt;
            }
            s.columns.push_back(*column);
        }
        sections.push_back(std::move(s));
    }
    return sections;
}

}  // namespace report
