/*
 * Defines the guard-destination cache and its count.
 */
#include "db/tables/GuardDestCache.h"

#include "db/TermList.h"

std::array<KEIBISAKI_REC, CKeibisakiTable::kMaxRecords> GuardDestCache;
std::int32_t GuardDestCount = 0;

int LoadGuardDestCache() {
    GuardDestCache.fill(KEIBISAKI_REC{});
    // ReadAllRecords takes the terminal from element 0, so its TERM_ID must be set after the fill
    // clears it.
    GuardDestCache[0].TERM_ID = CurrentTerminal.TERM_ID;
    return CKeibisakiTable().ReadAllRecords(GuardDestCache);
}
