// The print work database MDB/Prt_Data.mdb: the T_ work tables the report fillers insert into, with exactly
// as many columns as each filler inserts (they insert by position), and the layout table R_LAYOUT, one row
// per report macro, which the report application QuilmarReport prints the work tables by.
#pragma once

#include <string>
#include <vector>

#include "platform/sql/OwnSchema.h"
#include "platform/sql/Schema.h"

namespace install {

// Every work table. Columns are named C1, C2, ...; all are texts except those a filler inserts as a bare
// number (the page kind of T_TERM, the position of T_TENANTO01/02, the row number of T_CARDSEARCH_HOSYU).
const std::vector<sql::TableDef>& PrintWorkTableDefs();

// R_LAYOUT (MACRO key, TITLE, HEADER, LANDSCAPE, SECTIONS); install/ReportLayouts.h gives the SECTIONS text.
const sql::TableDef& ReportLayoutTableDef();

inline constexpr const char* kReportLayoutTable = "R_LAYOUT";

// The print work database's schema, exactly: every work table and R_LAYOUT.
const sql::OwnSchemaRef& PrintDbOwnSchema();

}  // namespace install
