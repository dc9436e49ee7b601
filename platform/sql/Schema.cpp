/*
 * Builds SQLite CREATE TABLE text from a TableDef, and runs it on a connection. Each column's
 * declared type becomes a SQLite type with CHECK clauses that hold values to that type's size or
 * range. Every column named in the key is also made NOT NULL. The key itself is written as one
 * named table constraint. KeyHasIndex uses the same type matching to tell whether that key needs
 * an index apart from the rowid.
 */
#include "platform/sql/Schema.h"

#include <cctype>
#include <stdexcept>
#include <string>

namespace sql {

namespace {

// Drops every space as well as upper-casing, so "Text (50)" matches as "TEXT(50)"; all type
// matching ignores case and spaces.
std::string Upper(std::string_view s) {
    std::string out;
    for (const char c : s) {
        if (c != ' ') {
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    return out;
}

// The typeof test refuses a value that INTEGER affinity could not make an integer, such as 1.5.
// NULL passes here, so only NOT NULL keeps it out.
std::string IntegerColumn(const std::string& quoted, long long low, long long high) {
    return "INTEGER CHECK (" + quoted + " IS NULL OR (typeof(" + quoted + ") = 'integer' AND " + quoted +
           " BETWEEN " + std::to_string(low) + " AND " + std::to_string(high) + "))";
}

// The column's type and checks, refusing what the Access database engine refused.
bool IsIntegerType(const std::string& type) {
    return type == "BYTE" || type == "SHORT" || type == "INT" || type == "LONG";
}

std::string ColumnType(const ColumnDef& column) {
    const std::string quoted = QuoteIdent(column.name);
    const std::string type = Upper(column.type);
    if (type.starts_with("TEXT(") && type.ends_with(")") && type.size() > 6) {
        const std::string digits = type.substr(5, type.size() - 6);
        // At most six digits keeps std::stol in range. "TEXT(50)" gives digits "50" and length <=
        // 50. "TEXT()" fails size > 6, and "TEXT(5a)" falls through to the throw.
        if (digits.find_first_not_of("0123456789") == std::string::npos && digits.size() <= 6) {
            return "TEXT COLLATE NOCASE CHECK (" + quoted + " IS NULL OR length(" + quoted +
                   ") <= " + std::to_string(std::stol(digits)) + ")";
        }
    }
    if (type == "BYTE") {
        return IntegerColumn(quoted, 0, 255);
    }
    if (type == "SHORT") {
        return IntegerColumn(quoted, -32768, 32767);
    }
    if (type == "INT" || type == "LONG") {
        return IntegerColumn(quoted, -2147483648LL, 2147483647LL);
    }
    if (type == "MEMO" || type == "DATETIME") {
        return "TEXT COLLATE NOCASE";
    }
    throw std::invalid_argument("unknown column type \"" + column.type + "\" of column " + column.name);
}

bool IsKeyColumn(const TableDef& table, const std::string& name) {
    for (const std::string& key : table.primaryKey) {
        if (key == name) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string CreateTableSql(const TableDef& table) {
    std::string text = "CREATE TABLE " + QuoteIdent(table.name) + " (";
    bool first = true;
    for (const ColumnDef& column : table.columns) {
        text += first ? "" : ", ";
        first = false;
        text += QuoteIdent(column.name) + ' ' + ColumnType(column);
        // SQLite would let NULL into a text key; the Access database engine did not.
        if (column.notNull || IsKeyColumn(table, column.name)) {
            text += " NOT NULL";
        }
    }
    if (!table.primaryKey.empty()) {
        text += ", CONSTRAINT \"pkey\" PRIMARY KEY (";
        for (std::size_t i = 0; i < table.primaryKey.size(); ++i) {
            text += (i == 0 ? "" : ", ") + QuoteIdent(table.primaryKey[i]);
        }
        text += ')';
    }
    text += ')';
    return text;
}

bool KeyHasIndex(const TableDef& table) {
    if (table.primaryKey.empty()) {
        return false;
    }
    // A key of two or more columns always gets an index of its own.
    if (table.primaryKey.size() > 1) {
        return true;
    }
    // A key of one INTEGER column is the rowid itself.
    for (const ColumnDef& column : table.columns) {
        if (column.name == table.primaryKey.front()) {
            return !IsIntegerType(Upper(column.type));
        }
    }
    // A key naming no listed column is counted as indexed.
    return true;
}

void CreateTable(Connection& conn, const TableDef& table) {
    conn.Execute(CreateTableSql(table));
}

}  // namespace sql
