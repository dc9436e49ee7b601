// A terminal whose mode moves between the groups {0, 1} and {2, 3} gets a database made anew with the default
// records of its new mode. The new database is built beside the old one under a temporary name and moved over
// it only when complete, with the terminal's M_TERMINFO row updated in the same step; a failure at any step
// leaves the old database, the row and TermConn exactly as they were.
#pragma once

#include <vector>

#include "platform/sql/Schema.h"

struct TERMINFO_REC;

namespace editor {

// Results of RebuildTerminalForMode.
inline constexpr int kRebuilt = 1;
inline constexpr int kRebuildFailed = 0;
// The old database is a file this user may not write (os::MayReplace): it may not be deleted, so nothing was
// begun.
inline constexpr int kOldDatabaseKept = -1;

// `changed` is the terminal's record with its new TUHO_MODE (every other column as it stands). kRebuilt: the
// new database in place, TermConn on it, the TUHO_MODE of the M_TERMINFO row (its other columns as they
// stand) and the terminal list entry updated. Otherwise failed with nothing changed, also when the terminal
// has no M_TERMINFO row any more. `tables` is the schema to build (tests hand in a broken one to make a step
// fail).
int RebuildTerminalForMode(const TERMINFO_REC& changed);
int RebuildTerminalForMode(const TERMINFO_REC& changed, const std::vector<sql::TableDef>& tables);

}  // namespace editor
