// The guard destinations of the selected terminal, program-wide, on the user-interface thread: the rows in
// use come first, and the first record with an empty TERM_ID ends them. The registration editor fills it, a
// registration read leaves the received destinations in it, and the pages read it.
#pragma once

#include <array>
#include <cstdint>

#include "db/tables/CKeibisakiTable.h"

extern std::array<KEIBISAKI_REC, CKeibisakiTable::kMaxRecords> GuardDestCache;
// How many destinations the terminal selection read into it when it selected the terminal.
extern std::int32_t GuardDestCount;

// Clears GuardDestCache, gives its first record the TERM_ID of CurrentTerminal and reads the terminal's
// destinations into it: the number read, or -1 on a database error.
int LoadGuardDestCache();
