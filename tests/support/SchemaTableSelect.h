// A database's schema table as SQLite itself reads it, through the sqlite3 C API alone: the peer that the
// reader of its pages (platform/sql/SchemaTable.h) is held to, and the lock that reader is called under.
#pragma once

#include <sqlite3.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/sql/SchemaTable.h"

namespace testschema {

// A read-only connection of plain sqlite3 that holds the database's lock as the program's does when its
// schema check reads the schema table: a read transaction begun with a read of the header alone, so that
// SQLite has read no entry. Null where the file could not be opened or locked.
class LockedDatabase {
  public:
    explicit LockedDatabase(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
            sqlite3_exec(db_, "BEGIN; PRAGMA main.schema_version", nullptr, nullptr, nullptr) != SQLITE_OK) {
            sqlite3_close(db_);
            db_ = nullptr;
        }
    }
    ~LockedDatabase() { sqlite3_close(db_); }
    LockedDatabase(const LockedDatabase&) = delete;
    LockedDatabase& operator=(const LockedDatabase&) = delete;

    sqlite3* Handle() const { return db_; }

  private:
    sqlite3* db_ = nullptr;
};

// A column as the program's read of a text gives it: its text (an integer's in decimal, a blob's bytes as a
// text of the database's encoding), nothing for NULL.
inline std::optional<std::string> SelectedText(sqlite3_stmt* select, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, column));
    if (text == nullptr) {
        return sqlite3_column_type(select, column) == SQLITE_NULL ? std::nullopt
                                                                  : std::optional<std::string>(std::string());
    }
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(select, column)));
}

// The entries of the schema table of the database at `path` as `SELECT type, name, tbl_name, rootpage, sql`
// gives them on a connection of its own, in the order it gives them (the table's rowid order), each as the
// schema check took them from that read; nothing where SQLite fails to read them. Under writable_schema, so
// that SQLite reads the entries of a schema it cannot parse too.
inline std::optional<std::vector<sql::SchemaTableRow>> SelectSchemaTable(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_stmt* select = nullptr;
    std::optional<std::vector<sql::SchemaTableRow>> rows;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_exec(db, "PRAGMA writable_schema = ON", nullptr, nullptr, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT type, name, tbl_name, rootpage, sql FROM main.sqlite_master", -1,
                           &select, nullptr) == SQLITE_OK) {
        rows.emplace();
        int rc = SQLITE_OK;
        while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
            sql::SchemaTableRow row;
            // The root page's kind is asked before any column is read as text.
            if (sqlite3_column_type(select, 3) == SQLITE_INTEGER) {
                row.rootPage = sqlite3_column_int64(select, 3);
            }
            row.type = SelectedText(select, 0).value_or("");
            row.name = SelectedText(select, 1).value_or("");
            row.table = SelectedText(select, 2).value_or("");
            row.text = SelectedText(select, 4);
            rows->push_back(std::move(row));
        }
        if (rc != SQLITE_DONE) {
            rows.reset();
        }
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    return rows;
}

}  // namespace testschema
