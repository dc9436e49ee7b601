// Base of the table classes: which connection slot they work on, and the one rule for database errors. Every
// operation runs its body through Guard: an error is caught there, the slot's error list goes to
// CDbAccess::ReportAdoErrors, and the operation returns its failure value. Nothing is shown and nothing is
// thrown to the caller.
#pragma once

#include <exception>
#include <utility>

#include "db/CDbAccess.h"
#include "db/DbConnection.h"
#include "platform/sql/Sql.h"

class TableBase : public CDbAccess {
  public:
    // On the current terminal's database, as every screen uses it.
    TableBase() : slot_(&TermConn) {}
    // On another slot: a worker thread that keeps a connection of its own (the batch print), the card search.
    explicit TableBase(DbConnection& slot) : slot_(&slot) {}

  protected:
    // The slot's connection; an empty slot throws sql::Error, which Guard handles like any database error.
    sql::Connection& Conn() const { return **slot_; }

    template <class Body>
    auto Guard(decltype(std::declval<Body>()()) failure, Body&& body) const noexcept {
        try {
            return body();
        } catch (const std::exception&) {
            ReportAdoErrors(*slot_);
            return failure;
        }
    }

  private:
    DbConnection* slot_;
};
