// Base of every table class: connects and disconnects the four process-wide connections and reports a
// connection's error list. Holds no state of its own, so any object can act on any connection.
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "db/DbConnection.h"
#include "platform/sql/Sql.h"

// A failure that happened while reading a connection's error list itself (an empty slot, for one).
struct ComError {
    unsigned long code = 0;
    std::string source;
    std::string description;
};

// Writes one such failure to standard output.
void PrintComError(const ComError& error);

class CDbAccess {
  public:
    CDbAccess() = default;
    virtual ~CDbAccess() = default;
    CDbAccess(const CDbAccess&) = default;
    CDbAccess& operator=(const CDbAccess&) = default;

    // 1 connected, 0 failed. The terminal connects re-create their slot; a TERM_ID that cannot name a file
    // connects nothing. A failed connect leaves its slot empty, except SystemConn, which keeps the unopened
    // object. The card-search connection is opened read-only.
    static int ConnectSystemDb();
    static void DisconnectSystemDb();
    static int ConnectTermDb(std::string_view termId);
    static void DisconnectTermDb();
    static int ConnectCardSearchDb(std::string_view termId);
    static void DisconnectCardSearchDb();
    static int ConnectCsvDb(std::string_view termId);
    static void DisconnectCsvDb();

    // Writes the connection's error list to standard output, five lines an entry. Always 0.
    static int ReportAdoErrors(const DbConnection& conn);
    static int ReportAdoErrors(const sql::Connection* conn);
    // A failure that is not a database error (the connection's error list belongs to an earlier one): written
    // as one COM error with its text as the description. Always 0.
    static int ReportFailure(const std::exception& failure);

  protected:
    // Overwrites the first row of `table` that `clause` selects with the values, or adds one row when the
    // clause selects none. Throws sql::Error like every other database step.
    static void UpdateOrAddRow(sql::Connection& conn, std::string_view table, std::string_view clause,
                               const sql::Params& params, const std::vector<std::string>& names,
                               const std::vector<sql::Value>& values);
};
