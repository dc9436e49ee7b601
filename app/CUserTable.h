// The table class of M_USER on SystemConn. No operation shows a message; failures come back as the result.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/UserRec.h"
#include "db/CDbAccess.h"

class CUserTable : public CDbAccess {
  public:
    // 1 found and filled; 0 no such row or a database error (the record is then unchanged).
    int ReadRecord(std::string_view name, USER_REC& out);
    // The listed accounts (USER_DSPFLG 1) by name into out[0], out[1], ... (at most out.size()); the number
    // read, 0 when none, -1 on error.
    int ReadAllRecords(std::span<USER_REC> out);
    // Updates the row of rec.USER_NAME or inserts it; 1 done, 0 on error.
    int WriteRecord(const USER_REC& rec);
    // Replaces the stored password of the row found by `name` (as ReadRecord finds it), keeping its name as
    // stored; 1 done, 0 no such row or an error.
    int WritePassword(std::string_view name, const std::string& pass);
    // 1 done (also when there was no such row), 0 on error.
    int DeleteRecord(std::string_view name);
};
