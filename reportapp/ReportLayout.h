// A report layout: what QuilmarReport prints for one macro. Layouts are data, rows of R_LAYOUT in the print
// work database, so a report is added by adding a row. The SECTIONS column holds one section per line:
//
//   <work table> TAB <kind> TAB <flags> TAB <column> TAB <column> ...
//
// Kinds:
//   "list[:<bands>]"  one line per row under column captions; with bands, the lines run in that many blocks
//                     side by side (each block under captions of its own).
//   "card[:<cells>]"  each row as caption/value pairs in a form of <cells> cells per line (2 by default); a
//                     value wider than one cell takes as many cells as it needs.
//   "grid:<start>:<size>:<count>[:<bands>]"  one wide row read as <count> groups of <size> values from
//                     column <start> on: one line per group, the group's row head first.
// Flags: "-" or a comma list of "page" (the section starts on a new page), "cont" (the lines go on under
// the previous section's captions), "vert" (captions written top to bottom, for narrow mark columns).
//
// A column is "<first>[-<last>]:<width>[+]:<caption>": the value of column <first> (1-based; in a grid,
// within the group), or of columns first to last joined by blanks, in a cell <width> half-width characters
// wide; with "+" a long value goes on over further lines, broken at its blanks only; with "!" (card) the
// item starts a new line of the form.
// A caption "<group>|<caption>" puts the caption under a heading spanning the neighbouring columns of the
// same group. A grid's row heads are the column "=<width>:<head>|<head>|...:<caption>".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace report {

struct LayoutColumn {
    int first = 1;
    int last = 1;
    int width = 8;
    std::string caption;
    bool wrap = false;       // a value wider than the cell goes on over further lines at its blanks
    bool lineStart = false;  // card: the item starts a new line
};

enum class SectionKind { List, Card, Grid };

struct LayoutSection {
    std::string table;
    SectionKind kind = SectionKind::List;
    bool newPage = false;
    bool continued = false;
    bool verticalCaptions = false;
    int bands = 1;  // list, grid
    int cells = 2;  // card
    int groupStart = 1;
    int groupSize = 1;
    int groupCount = 1;
    std::vector<std::string> heads;  // grid: the row head of each group
    int headWidth = 0;               // 0: no row-head column
    std::string headCaption;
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

// The group and the caption proper of a column caption ("" and the caption when it has no group).
std::pair<std::string_view, std::string_view> SplitCaption(std::string_view caption);

}  // namespace report
