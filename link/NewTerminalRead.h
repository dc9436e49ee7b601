// A terminal first met in a registration read is registered together with the records read from it, in one
// step that a failure or a crash leaves whole or undone. A terminal listed with its default records only
// would look read, and a write from there would send those defaults over the terminal's real configuration.
#pragma once

#include "db/TermInfoRec.h"
#include "regdata/RegRecord.h"

enum class NewTerminalRead { Registered, NotCreated, NotImported };

// Creates the terminal `rec` (its database file, its M_TERMINFO row as given, its default records) and
// imports `records` into it; the terminal is registered only once the import stood. Registered: TermConn is
// left on the new database and TermList is reloaded. Otherwise nothing of the terminal is left and TermConn
// is closed.
NewTerminalRead RegisterReadTerminal(const TERMINFO_REC& rec, regrec::ConstSlots records);
