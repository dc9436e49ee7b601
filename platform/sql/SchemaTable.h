// A database's schema table (sqlite_master) read from its b-tree pages as the file has them, without SQLite
// reading a single entry: so that a schema far beyond any of the program's is refused before SQLite parses it
// whole, and the entries the check compares are those of the pages SQLite reads next. Internal to
// platform/sql.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace sql {

// The most entries a schema table may hold in a database the program opens without a schema of its own (its
// own largest schema has a few dozen).
inline constexpr std::size_t kLargestSchemaTable = 1024;

// One entry of a schema table, each column as a read of it gives it (a text; NULL as an empty text, and
// as nothing for the entry's text), the root page only where it is an integer.
struct SchemaTableRow {
    std::string type;
    std::string name;
    std::string table;
    std::optional<long long> rootPage;
    std::optional<std::string> text;
    bool operator==(const SchemaTableRow&) const = default;
};

// The entries of a schema table in the order of its b-tree, or why they were not read.
struct SchemaTableRead {
    std::string beyond;  // empty when read: more entries than allowed, or pages that are no schema table
    std::vector<SchemaTableRow> rows;
};

// Reads the named database's schema table through the connection's own open file, while the caller holds
// the database's lock (so the pages are those SQLite reads next), when it holds at most `most` entries.
SchemaTableRead ReadSchemaTable(sqlite3* db, const std::string& schema, std::size_t most);

// Only counts the entries: empty when there are at most `most`; else why not, for the error.
std::string SchemaTableBeyond(sqlite3* db, const std::string& schema, std::size_t most);

}  // namespace sql
