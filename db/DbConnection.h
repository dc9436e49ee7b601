// A process-wide database connection slot: empty, or holding a connection object (opened or not). It stands
// in for the counted connection references the table classes share: they attach to it and never re-point it.
#pragma once

#include <memory>

#include "platform/sql/Sql.h"

class DbConnection {
  public:
    bool IsEmpty() const { return !conn_; }

    // The connection for a recordset or a statement. Using an empty slot throws sql::Error, which the
    // caller's ordinary database error handling catches like any other failure.
    sql::Connection& operator*() const;
    sql::Connection* operator->() const { return &**this; }

    // The object held, or nullptr.
    sql::Connection* Get() const { return conn_.get(); }

    // Replaces what the slot holds (nullptr empties it); the old object ends with its last reference.
    void Reset(std::shared_ptr<sql::Connection> conn = nullptr) { conn_ = std::move(conn); }

    // Holds the object `other` holds: both slots then write through one connection (and one transaction).
    void Share(const DbConnection& other) { conn_ = other.conn_; }

  private:
    std::shared_ptr<sql::Connection> conn_;
};

// The management database (M_TERMINFO, M_USER), open for the whole run.
extern DbConnection SystemConn;
// The current terminal's database.
extern DbConnection TermConn;
// Any terminal's database, visited by the card search while TermConn stays on the current one.
extern DbConnection CardSearchConn;
// Any terminal's database, visited by CSV backup and restore.
extern DbConnection CsvConn;
