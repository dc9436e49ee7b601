// How many rows of one terminal a table holds, for a limit that a write holds against the rows themselves
// rather than against what a screen read earlier.
#pragma once

#include <string_view>

#include "platform/sql/Sql.h"

// The rows of terminal `termId` in `table`, as `conn` sees them now. Taken inside the write transaction that
// then adds a row (BEGIN IMMEDIATE holds the database's write lock from its start to its end), the count
// stands until the commit: no other program adds a row in between. Throws sql::Error.
long CountTermRows(sql::Connection& conn, std::string_view table, std::string_view termId);
