// One terminal's database on the card-search connection, read-only, closed at the end of the scope. A
// terminal whose ID could name another file is never opened.
#pragma once

#include <string>

#include "db/CDbAccess.h"
#include "db/DbConnection.h"
#include "db/DbPaths.h"
#include "platform/sql/Sql.h"

namespace cards {

class SearchDb {
  public:
    explicit SearchDb(const std::string& termId) {
        if (!DbPaths::IsValidTermId(termId) || CDbAccess::ConnectCardSearchDb(termId) != 1) {
            return;
        }
        try {
            CardSearchConn->Execute("PRAGMA query_only = ON");
            open_ = true;
        } catch (const sql::Error&) {
            CDbAccess::ReportAdoErrors(CardSearchConn);
        }
    }
    ~SearchDb() { CDbAccess::DisconnectCardSearchDb(); }
    SearchDb(const SearchDb&) = delete;
    SearchDb& operator=(const SearchDb&) = delete;
    bool Open() const { return open_; }

  private:
    bool open_ = false;
};

}  // namespace cards
