/*
 * Defines the four process-wide slots, each starting empty, and the dereference that turns use of
 * an empty slot into an ordinary sql::Error.
 */
#include "db/DbConnection.h"

DbConnection SystemConn;
DbConnection TermConn;
DbConnection CardSearchConn;
DbConnection CsvConn;

sql::Connection& DbConnection::operator*() const {
    if (!conn_) {
        // SQLSTATE 08003 is the standard code for a connection that does not exist.
        throw sql::Error({sql::ErrorItem{.number = 0,
                                         .description = "the connection is not set",
                                         .source = "Connection",
                                         .sqlState = "08003",
                                         .nativeError = 0}});
    }
    return *conn_;
}
