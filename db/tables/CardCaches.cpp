/*
 * Defines the program-wide card lists, each sized by its CCardTable maximum.
 */
#include "db/tables/CardCaches.h"

std::array<KOKYAKU_CARD_REC, CCardTable::kMaxKokyakuCards> CustomerCardCache;
std::array<JYUNKAI_CARD_REC, CCardTable::kMaxJyunkaiCards> PatrolCardCache;
std::array<JYUNKAI_CARD_REC, CCardTable::kMaxJyunkaiCards> MasterCardCache;
std::array<HOSYU_CARD_REC, CCardTable::kMaxHosyuCards> MaintCardCache;
