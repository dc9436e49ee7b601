#include "db/TableTransaction.h"

TableTransaction::TableTransaction(sql::Connection& conn, Kind kind)
    : conn_(conn), callerDepth_(conn.TransactionDepth()) {
    if (kind == Kind::Read) {
        conn_.BeginReadTrans();
        return;
    }
    conn_.BeginTrans();
}

TableTransaction::~TableTransaction() {
    // Nothing is left to undo after a commit, nor after a commit that found the transaction already rolled
    // back by the database (the level is gone then too).
    try {
        while (conn_.TransactionDepth() > callerDepth_) {
            conn_.RollbackTrans();
        }
    } catch (const sql::Error&) {
        // The failure that led here is the one reported; a rollback that fails too adds nothing to tell.
    }
}

void TableTransaction::Commit() {
    conn_.CommitTrans();
}
