// What one run of the report application prints: the macro's layout and the rows of the work tables it names,
// read from the print work database.
#pragma once

#include <string>
#include <vector>

#include "platform/sql/Sql.h"
#include "reportapp/ReportLayout.h"

namespace report {

using Row = std::vector<std::string>;  // NULL reads as an empty text

struct SectionData {
    LayoutSection layout;
    std::vector<Row> rows;  // in insert order
};

struct ReportData {
    ReportLayout layout;
    Row header;  // the first row of T_TERM when the layout has a page header (empty when T_TERM is)
    std::vector<SectionData> sections;
};

// Throws std::runtime_error (or sql::Error) naming what is wrong: an unknown macro, a layout that does not
// parse, a section naming a table the database does not have.
ReportData LoadReport(sql::Connection& conn, const std::string& macro);

// The value a layout column prints: one column, or a run of columns joined by blanks (trailing blanks cut);
// the columns counted from `offset` + 1 (a grid group's place in its row).
std::string CellText(const Row& row, const LayoutColumn& column, int offset = 0);

}  // namespace report
