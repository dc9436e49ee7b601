/*
 * Reads and writes the text form of a report layout's sections: one line per section, with
 * tab-separated fields giving the table, the kind, the flags, then head and column fields.
 * ParseSections passes each line through ParseKind and ParseFlags, then hands each later field to
 * ParseHeads or ParseColumn to fill one LayoutSection. FormatSections writes the same fields back,
 * through Kind and Flags, in the form the parser reads.
 */
#include "reportapp/ReportLayout.h"

#include <array>
#include <charconv>
#include <utility>

namespace report {

namespace {

// Always gives at least one part: the empty text gives one empty part, and "a::b" gives "a", "",
// "b", so empty fields reach their parsers and are refused there.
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
    // Only a whole text of digits worth at least 1 passes; "0", "-3", "12x" and the empty text all
    // give nothing.
    if (ec != std::errc() || end != s.data() + s.size() || v < 1) {
        return std::nullopt;
    }
    return v;
}

// "<a>:<b>:<rest>": the two first fields and the rest (which may hold colons).
std::optional<std::array<std::string_view, 3>> ThreeFields(std::string_view text) {
    const std::size_t c1 = text.find(':');
    // With no first colon the second search is skipped, so a text with fewer than two colons gives
    // nothing.
    const std::size_t c2 = c1 == std::string_view::npos ? c1 : text.find(':', c1 + 1);
    if (c2 == std::string_view::npos) {
        return std::nullopt;
    }
    return std::array<std::string_view, 3>{text.substr(0, c1), text.substr(c1 + 1, c2 - c1 - 1),
                                           text.substr(c2 + 1)};
}

std::optional<LayoutColumn> ParseColumn(std::string_view column) {
    const auto fields = ThreeFields(column);
    if (!fields) {
        return std::nullopt;
    }
    const std::string_view range = (*fields)[0];
    const std::size_t dash = range.find('-');
    const auto first = Number(range.substr(0, dash));
    // A range with no dash is a single column; "3-" or "-5" fails because one side is empty.
    const auto last = dash == std::string_view::npos ? first : Number(range.substr(dash + 1));
    std::string_view widthText = (*fields)[1];
    // The marks are stripped from the end, '!' first and then '+', so a width is written "12+!",
    // and "12!+" fails as not a number.
    const bool lineStart = widthText.ends_with('!');
    if (lineStart) {
        widthText.remove_suffix(1);
    }
    const bool wrap = widthText.ends_with('+');
    if (wrap) {
        widthText.remove_suffix(1);
    }
    const auto width = Number(widthText);
    if (!first || !last || !width || *last < *first) {
        return std::nullopt;
    }
    return LayoutColumn{*first, *last, *width, std::string((*fields)[2]), wrap, lineStart};
}

// "list[:bands]", "card[:cells]", "grid:start:size:count[:bands]".
bool ParseKind(std::string_view text, LayoutSection& s) {
    const std::vector<std::string_view> parts = Split(text, ':');
    std::vector<int> numbers;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const auto n = Number(parts[i]);
        if (!n) {
            return false;
        }
        numbers.push_back(*n);
    }
    // All numbers after the kind are checked before the kind is matched, and a missing count takes
    // its default: "list" is one band, "card" is two cells, and "grid:2:3:4" is one band.
    if (parts[0] == "list" && numbers.size() <= 1) {
        s.kind = SectionKind::List;
        s.bands = numbers.empty() ? 1 : numbers[0];
        return true;
    }
    if (parts[0] == "card" && numbers.size() <= 1) {
        s.kind = SectionKind::Card;
        s.cells = numbers.empty() ? 2 : numbers[0];
        return true;
    }
    if (parts[0] == "grid" && (numbers.size() == 3 || numbers.size() == 4)) {
        s.kind = SectionKind::Grid;
        s.groupStart = numbers[0];
        s.groupSize = numbers[1];
        s.groupCount = numbers[2];
        s.bands = numbers.size() == 4 ? numbers[3] : 1;
        return true;
    }
    return false;
}

bool ParseFlags(std::string_view text, LayoutSection& s) {
    // A lone '-' stands for no flag. An empty field splits into one empty flag and is refused,
    // while a repeated flag is accepted.
    if (text == "-") {
        return true;
    }
    for (const std::string_view flag : Split(text, ',')) {
        if (flag == "page") {
            s.newPage = true;
        } else if (flag == "cont") {
            s.continued = true;
        } else if (flag == "vert") {
            s.verticalCaptions = true;
        } else {
            return false;
        }
    }
    return true;
}

bool ParseHeads(std::string_view column, LayoutSection& s) {
    // The leading '=' is dropped. Heads are refused outside a grid, and a second head field is
    // refused because headWidth is already set. "=8:A|B:Caption" gives width 8 and the heads A and
    // B.
    const auto fields = ThreeFields(column.substr(1));
    if (!fields || s.kind != SectionKind::Grid || s.headWidth != 0) {
        return false;
    }
    const auto width = Number((*fields)[0]);
    if (!width) {
        return false;
    }
    s.headWidth = *width;
    for (const std::string_view head : Split((*fields)[1], '|')) {
        s.heads.emplace_back(head);
    }
    s.headCaption = std::string((*fields)[2]);
    return true;
}

std::string Kind(const LayoutSection& s) {
    switch (s.kind) {
        case SectionKind::Card:
            return "card:" + std::to_string(s.cells);
        case SectionKind::Grid:
            return "grid:" + std::to_string(s.groupStart) + ':' + std::to_string(s.groupSize) + ':' +
                   std::to_string(s.groupCount) + ':' + std::to_string(s.bands);
        case SectionKind::List:
            break;
    }
    // A list's band count is always written, so "list" comes back as "list:1".
    return "list:" + std::to_string(s.bands);
}

std::string Flags(const LayoutSection& s) {
    std::string flags;
    // Flags come out in the fixed order page, cont, vert, and no flag at all comes out as '-',
    // which ParseFlags reads back.
    for (const auto& [on, name] : {std::pair{s.newPage, "page"}, std::pair{s.continued, "cont"},
                                   std::pair{s.verticalCaptions, "vert"}}) {
        if (on) {
            flags += (flags.empty() ? "" : ",") + std::string(name);
        }
    }
    return flags.empty() ? "-" : flags;
}

}  // namespace

std::pair<std::string_view, std::string_view> SplitCaption(std::string_view caption) {
    const std::size_t bar = caption.find('|');
    // Without a bar the whole caption is the second part: "Top|Bottom" gives "Top" and "Bottom",
    // while "Name" gives "" and "Name".
    if (bar == std::string_view::npos) {
        return {{}, caption};
    }
    return {caption.substr(0, bar), caption.substr(bar + 1)};
}

std::string FormatSections(const std::vector<LayoutSection>& sections) {
    std::string out;
    for (const LayoutSection& s : sections) {
        if (!out.empty()) {
            out += '\n';
        }
        out += s.table + '\t' + Kind(s) + '\t' + Flags(s);
        // The head field is written before the columns, though the parser accepts it anywhere
        // after the flags.
        if (s.headWidth > 0) {
            out += "\t=" + std::to_string(s.headWidth) + ':';
            for (std::size_t i = 0; i < s.heads.size(); ++i) {
                out += (i > 0 ? "|" : "") + s.heads[i];
            }
            out += ':' + s.headCaption;
        }
        for (const LayoutColumn& c : s.columns) {
            out += '\t' + std::to_string(c.first);
            if (c.last != c.first) {
                out += '-' + std::to_string(c.last);
            }
            out += ':' + std::to_string(c.width) + (c.wrap ? "+" : "") + (c.lineStart ? "!" : "") + ':' +
                   c.caption;
        }
    }
    return out;
}

std::optional<std::vector<LayoutSection>> ParseSections(std::string_view text) {
    std::vector<LayoutSection> sections;
    // An empty text is no sections. Any other text, even a lone newline, must give at least four
    // fields on every line, so one empty line fails the whole parse.
    if (text.empty()) {
        return sections;
    }
    for (const std::string_view line : Split(text, '\n')) {
        const std::vector<std::string_view> fields = Split(line, '\t');
        LayoutSection s;
        // ParseKind runs before the later fields are read, so ParseHeads can tell whether the
        // section is a grid.
        if (fields.size() < 4 || fields[0].empty() || !ParseKind(fields[1], s) || !ParseFlags(fields[2], s)) {
            return std::nullopt;
        }
        s.table = std::string(fields[0]);
        for (std::size_t i = 3; i < fields.size(); ++i) {
            if (fields[i].starts_with('=')) {
                if (!ParseHeads(fields[i], s)) {
                    return std::nullopt;
                }
                continue;
            }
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
