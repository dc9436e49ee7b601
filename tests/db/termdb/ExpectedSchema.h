// The terminal-database layout written out by hand (term_db_schema.txt), expanded into plain column lists so
// that tests compare what SQLite stored against the layout, not against the code that created it.
#pragma once

#include <string>
#include <vector>

struct ExpectedColumn {
    std::string name;
    std::string type;  // "TEXT(n)", "BYTE", "INT", "LONG"
    bool notNull = false;
};

struct ExpectedTable {
    std::string name;
    std::size_t columnCount = 0;  // as the layout states it, checked against the expanded list
    std::vector<std::string> key;
    std::vector<ExpectedColumn> columns;
};

// Reads tests/db/termdb/term_db_schema.txt (its path is compiled in); throws std::runtime_error on a
// malformed line.
const std::vector<ExpectedTable>& ExpectedTermDbTables();
