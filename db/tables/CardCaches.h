// Program-wide card lists of the selected terminal: a registration write leaves the terminal's cards in them
// (the patrol list holds the master cards too), and the card pages show them. User-interface thread only.
#pragma once

#include <array>

#include "db/tables/CCardTable.h"

extern std::array<KOKYAKU_CARD_REC, CCardTable::kMaxKokyakuCards> CustomerCardCache;
extern std::array<JYUNKAI_CARD_REC, CCardTable::kMaxJyunkaiCards> PatrolCardCache;
extern std::array<JYUNKAI_CARD_REC, CCardTable::kMaxJyunkaiCards>
    MasterCardCache;  // the card page's master list
extern std::array<HOSYU_CARD_REC, CCardTable::kMaxHosyuCards> MaintCardCache;
