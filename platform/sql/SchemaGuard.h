// How a connection keeps the schema SQLite runs a statement on the one it checked. Internal to platform/sql.
//
// SQLite reads a database's schema once and reads it again only when the schema's cookie in the file's header
// moves, which another member may put back after changing the schema table. So whenever a guarded database's
// file changed (its data version moved), the connection reads the schema table's rows under the database's
// lock; when they differ from those SQLite's schema was read from, SQLite is made to read its schema again
// under that same lock; and rows not found exact before are checked. Statements run on that schema only:
// - a write runs in a transaction whose lock was taken before the check (an autocommit write in one of the
//   statement's own), so that nothing changes the file between the check and the write;
// - a read is checked after its first step, which took the lock: a read that found the file changed since its
//   check runs again once the schema is found exact, before it hands out a row;
// - the authorizer refuses a prepare while the data version of a checked database moved since its check.
#pragma once

#include <sqlite3.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/sql/OwnSchema.h"
#include "platform/sql/SchemaTable.h"
#include "platform/sql/Sql.h"

namespace sql {

struct Connection::GuardedSchema {
    std::string name;  // "main" or an attached database's name
    std::string path;
    OwnSchemaRef own;
    bool checked = false;  // its rows were found exact at `version`
    unsigned version = 0;  // the database's data version when its schema was last found exact
    std::vector<SchemaTableRow> exactRows;
    // The rows SQLite's schema of it was read from; empty while SQLite holds none of it. Unless SQLite came
    // by its schema where the check did not see the rows, in the state of the file of this data version: the
    // attach's own read, or the connection's own CREATEs committed.
    std::optional<std::vector<SchemaTableRow>> loadedRows;
    std::optional<unsigned> readUnseenAt;
    // SQLite was made to read its schemas again and may have read this one anywhere since: read again at the
    // next check.
    bool unknown = false;
};

struct Connection::SchemaGuard {
    sqlite3* db = nullptr;
    std::vector<GuardedSchema> schemas;
    bool checking = false;   // the check's own statements run unguarded
    bool denied = false;     // a prepare was refused since a guarded database changed
    bool ownChange = false;  // the connection prepared a change of a schema since the last check
    // The explicit transaction under way holds the lock of every guarded database since they were checked.
    bool held = false;

    // After a rollback: SQLite drops a schema the connection's own CREATE changed and reads it again at its
    // next prepare, wherever that is; the next check has it read under the check's lock.
    void RolledBack() {
        if (ownChange) {
            for (GuardedSchema& guarded : schemas) {
                guarded.unknown = true;
                guarded.checked = false;
            }
            ownChange = false;
        }
    }
};

}  // namespace sql
