// Table definitions in the column types of the Access databases they replace, turned into SQLite DDL that
// refuses what the Access database engine refused.
#pragma once

#include <string>
#include <vector>

#include "platform/sql/Sql.h"

namespace sql {

// `type` is one of: "TEXT(n)", "BYTE" (0-255), "SHORT" (16-bit), "INT" and "LONG" (32-bit, as in the Access
// SQL dialect), "MEMO", "DATETIME" (kept as text).
struct ColumnDef {
    std::string name;
    std::string type;
    bool notNull = false;
};

struct TableDef {
    std::string name;
    std::vector<ColumnDef> columns;
    std::vector<std::string> primaryKey;  // becomes CONSTRAINT pkey PRIMARY KEY (...)
};

// CREATE TABLE text for a definition:
//   TEXT(n)          -> TEXT COLLATE NOCASE CHECK (c IS NULL OR length(c) <= n)
//   BYTE             -> INTEGER CHECK (c IS NULL OR (typeof(c) = 'integer' AND c BETWEEN 0 AND 255))
//   SHORT, INT/LONG  -> the same with the 16- and 32-bit ranges
// Every primary-key column is also NOT NULL; every identifier is quoted. Throws std::invalid_argument for an
// unknown type.
std::string CreateTableSql(const TableDef& table);

// Whether SQLite keeps the table's key in an index of its own (named sqlite_autoindex_<table>_1): every key
// but one of a single integer column, which is the rowid.
bool KeyHasIndex(const TableDef& table);

// Runs CreateTableSql on the connection.
void CreateTable(Connection& conn, const TableDef& table);

}  // namespace sql
