// A registration read writes the records read from the terminal and the terminal's M_TERMINFO row (tenant,
// name, read time) in one step that a failure or a crash leaves whole or undone.
// A terminal first met in a read is registered together with the records read from it: one listed with its
// default records only would look read, and a write from there would send those defaults over the
// terminal's real configuration. A registered terminal read again gets its records and its row together: a
// list row that lags its records would show the old name, tenant and read time over the new data.
#pragma once

#include <optional>

#include "db/TermInfoRec.h"
#include "regdata/RegRecord.h"

enum class NewTerminalRead { Registered, NotCreated, NotImported };

// Creates the terminal `rec` (its database file, its M_TERMINFO row as given, its default records) and
// imports `records` into it; the terminal is registered only once the import stood. Registered: TermConn is
// left on the new database and TermList is reloaded. Otherwise nothing of the terminal is left and TermConn
// is closed.
NewTerminalRead RegisterReadTerminal(const TERMINFO_REC& rec, regrec::ConstSlots records);

// Imports `records` into the registered terminal `read.TERM_ID`, whose database TermConn is on, and gives
// its M_TERMINFO row TENANTO_ID, TERM_NAME, the 19 LAST_UPDATE stamps and LAST_READDATE of `read` (TUHO_MODE
// and LAST_WRITEDATE stay), in one transaction over both files: the management database is attached to
// TermConn for it. Returns the row as committed; nothing when anything failed (an ID without a row
// included), reported on TermConn, with the records and the row both as they were.
std::optional<TERMINFO_REC> UpdateReadTerminal(const TERMINFO_REC& read, regrec::ConstSlots records);
