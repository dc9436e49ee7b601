// A terminal database opened on a connection slot of a report's own, so that reading another terminal never
// re-points the screens' TermConn.
#pragma once

#include <memory>
#include <string_view>

#include "db/DbConnection.h"
#include "db/DbPaths.h"
#include "db/TermDbSchema.h"

// True when the terminal's database file could be opened on `slot` (which is emptied first).
inline bool OpenTermDbSlot(DbConnection& slot, std::string_view termId) {
    slot.Reset();
    const auto path = DbPaths::TermDbPath(termId);
    if (!path) {
        return false;
    }
    auto conn = std::make_shared<sql::Connection>();
    try {
        conn->Open(*path, TermDbSchema::Own());
    } catch (const sql::Error&) {
        return false;
    }
    slot.Reset(std::move(conn));
    return true;
}
