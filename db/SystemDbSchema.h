// The two tables of the management database KR7720RMT.MDB, as the installer creates them. Code that needs
// their column lists includes this; the program itself never creates them.
#pragma once

#include "platform/sql/OwnSchema.h"
#include "platform/sql/Schema.h"

namespace install {

// M_TERMINFO: one row per registered terminal, exactly 25 columns.
const sql::TableDef& TermInfoTableDef();

// M_USER: one row per operator account, keyed by name.
const sql::TableDef& UserTableDef();

// The management database's schema, exactly: the two tables, and the form earlier builds wrote of M_USER
// (passwords kept in 16 characters).
const sql::OwnSchemaRef& SystemDbOwnSchema();

}  // namespace install
