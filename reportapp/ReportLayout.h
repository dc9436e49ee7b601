// A report layout: what QuilmarReport prints for one macro. Layouts are data, rows of R_LAYOUT in the print
// work database, so a report is added by adding a row. The SECTIONS column holds one section per line:
//
//   <work table> TAB <list|card> TAB <page|-> TAB <column> TAB <column> ...
//
// "list" prints one line per row under column captions; "card" prints each row as caption/value pairs that
// flow across the page (wide one-row tables). "page" starts the section on a new page. A column is
// "<first>[-<last>]:<width>:<caption>": the value of column <first> (1-based), or of columns first to last
// joined by blanks, in a cell <width> characters wide.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace report {

struct LayoutColumn {
    int first = 1;
    int last = 1;
    int width = 8;
    std::string caption;
};

struct LayoutSection {
    std::string table;
    bool card = false;
    bool newPage = false;
    std::vector<LayoutColumn> columns;
};

struct ReportLayout {
    std::string macro;
    std::string title;
    bool header = false;  // the page header row of T_TERM heads every page
    bool landscape = false;
    std::vector<LayoutSection> sections;  // none: the macro prints nothing (a preparing step)
};

std::string FormatSections(const std::vector<LayoutSection>& sections);
// Nothing when the text is not a valid SECTIONS text.
std::optional<std::vector<LayoutSection>> ParseSections(std::string_view text);

}  // namespace report
