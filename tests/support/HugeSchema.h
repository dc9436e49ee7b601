// A schema far beyond any of the program's, as another member's own sqlite3 writes it into a database: tables
// written straight into the schema table, each on the first one's empty root page. The schema SQLite's own
// CREATE TABLEs would make, in seconds rather than the many minutes they would take.
#pragma once

#include <string>
#include <vector>

namespace testschema {

// The statements that add `count` tables of `columns` (a column list) to a database; with a `pageSize`, on
// pages of that size (the database is rewritten to them first).
inline std::vector<std::string> ExtraTables(int count, const std::string& columns, unsigned pageSize = 0) {
    std::vector<std::string> statements;
    if (pageSize != 0) {
        statements = {"PRAGMA page_size = " + std::to_string(pageSize), "VACUUM"};
    }
    statements.insert(
        statements.end(),
        {"PRAGMA journal_mode = OFF", "PRAGMA synchronous = OFF", "CREATE TABLE W0 (" + columns + ")",
         "PRAGMA writable_schema = ON",
         "INSERT INTO sqlite_master (type, name, tbl_name, rootpage, sql) WITH RECURSIVE n(i) AS (SELECT 1 "
         "UNION ALL SELECT i + 1 FROM n WHERE i < " +
             std::to_string(count) +
             ") SELECT 'table', 'W' || i, 'W' || i, (SELECT rootpage FROM sqlite_master WHERE name = 'W0'), "
             "'CREATE TABLE W' || i || ' (" +
             columns + ")' FROM n"});
    return statements;
}

// Sixty columns with a CHECK each.
inline std::string WideColumns() {
    std::string columns;
    for (int i = 0; i < 60; ++i) {
        const std::string name = "C" + std::to_string(i);
        columns += (i == 0 ? "" : ", ") + name + " TEXT CHECK (length(" + name + ") < " +
                   std::to_string(10 + i) + ")";
    }
    return columns;
}

}  // namespace testschema
