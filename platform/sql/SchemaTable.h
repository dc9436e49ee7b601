// How many entries a database's schema table (sqlite_master) holds, counted from its b-tree pages as the file
// has them, without SQLite reading a single entry: so that a schema far beyond any of the program's is
// refused before SQLite parses it whole. Internal to platform/sql.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <string>

namespace sql {

// The most entries a schema table may hold in a database the program opens without a schema of its own (its
// own largest schema has a few dozen).
inline constexpr std::size_t kLargestSchemaTable = 1024;

// Counts the entries of the named database's schema table through the connection's own open file, while the
// caller holds the database's lock (so the pages are those SQLite reads next). Empty when it holds at most
// `most` entries; else why not (more entries, or pages that are no schema table), for the error.
std::string SchemaTableBeyond(sqlite3* db, const std::string& schema, std::size_t most);

}  // namespace sql
