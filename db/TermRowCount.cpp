/*
 * Counts one terminal's rows with a bound TERM_ID and a quoted table name; a missing count reads
 * as 0.
 */
#include "db/TermRowCount.h"

#include <string>

#include "platform/text/Text.h"

long CountTermRows(sql::Connection& conn, std::string_view table, std::string_view termId) {
    const sql::Recordset rs(conn, "SELECT COUNT(*) FROM " + sql::QuoteIdent(table) + " WHERE TERM_ID = ?",
                            {std::string(termId)});
    return text::AtoI(rs.Field(0).value_or("0"));
}
