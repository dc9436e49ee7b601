// One transaction on a connection for the length of a scope: begun at construction, rolled back at the end of
// the scope unless committed. Nested uses become savepoints, so a table operation that keeps a card row and
// its count together still works inside a caller's larger transaction (the import, the default records); a
// failure here ends only the level this object began, never the caller's.
#pragma once

#include "platform/sql/Sql.h"

class TableTransaction {
  public:
    enum class Kind {
        Write,
        // Only reads: they see one state of the database and lock its file once (an export of many tables).
        Read,
    };

    explicit TableTransaction(sql::Connection& conn, Kind kind = Kind::Write);
    ~TableTransaction();
    TableTransaction(const TableTransaction&) = delete;
    TableTransaction& operator=(const TableTransaction&) = delete;

    void Commit();

  private:
    sql::Connection& conn_;
    const int callerDepth_;
};
