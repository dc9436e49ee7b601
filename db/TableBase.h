// Base of the table classes: which connection slot they work on, and the one rule for database errors. Every
// operation runs its body through Guard: an error is caught there, the slot's error list goes to
// CDbAccess::ReportAdoErrors (any other failure is reported by itself), and the operation returns its failure
// value. Nothing is shown and nothing is thrown to the caller.
#pragma once

#include <exception>
#include <utility>

#include "db/CDbAccess.h"
#include "db/DbConnection.h"
#include "platform/sql/Sql.h"

template <class Desc>
class TableRows;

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
        } catch (const sql::Error&) {
            ReportAdoErrors(*slot_);
            return failure;
        } catch (const std::exception& e) {
            // The slot's error list tells of an earlier database error, not of this one.
            ReportFailure(e);
            return failure;
        }
    }

    // The read and the write of a table with one row per terminal, as most tables are (instantiated where the
    // description and TableRows.h are known). Read: 1 the query ran, with or without a row (without one the
    // record stays as handed in). Write: adds or replaces the row, 1 done. Both 0 on a database error.
    template <class Desc>
    int ReadTermRow(typename Desc::Rec& rec) const {
        return Guard(0, [&] {
            TableRows<Desc>(Conn()).ReadTermRow(rec);
            return 1;
        });
    }
    // The same read for a caller that needs the row itself (a registration write): 1 read, 0 no row or a
    // database error.
    template <class Desc>
    int ReadStoredTermRow(typename Desc::Rec& rec) const {
        return Guard(0, [&] { return TableRows<Desc>(Conn()).ReadTermRow(rec) ? 1 : 0; });
    }
    template <class Desc>
    int WriteTermRow(const typename Desc::Rec& rec) const {
        return Guard(0, [&] {
            TableRows<Desc>(Conn()).WriteTermRow(rec);
            return 1;
        });
    }
    // Changes the columns `keep(name)` accepts in the terminal's existing row: 1 changed, 0 no row (nothing
    // written) or a database error.
    template <class Desc, class Keep>
    int UpdateTermColumns(const typename Desc::Rec& rec, Keep&& keep) const {
        return Guard(0, [&] { return TableRows<Desc>(Conn()).UpdateTermColumns(rec, keep) ? 1 : 0; });
    }

  private:
    DbConnection* slot_;
};
