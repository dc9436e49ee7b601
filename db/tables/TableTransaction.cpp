#include "db/tables/TableTransaction.h"

TableTransaction::TableTransaction(sql::Connection& conn) : conn_(conn) {
    conn_.BeginTrans();
}

TableTransaction::~TableTransaction() {
    if (!open_) {
        return;
    }
    try {
        conn_.RollbackTrans();
    } catch (const sql::Error&) {
        // The failure that led here is the one reported; a rollback that fails too adds nothing to tell.
    }
}

void TableTransaction::Commit() {
    conn_.CommitTrans();
    open_ = false;
}
