// The rows an import collects from the received records before it stores them, all cleared at the start.
#pragma once

#include <array>

#include "db/TermConstructRec.h"
#include "db/tables/CCardTable.h"
#include "db/tables/CGroupTable.h"
#include "db/tables/CKaijyoAnshoTable.h"
#include "db/tables/CKeibisakiTable.h"
#include "db/tables/CKihonTable.h"

struct ImportStaging {
    TERMCONSTRUCT_REC deviceConfig;
    KIHON_REC basic;
    std::array<KEIBISAKI_REC, CKeibisakiTable::kMaxRecords> guardDests;
    std::array<GRP_REC, CGroupTable::kMaxJyunkaiGroups> patrolGroups;
    std::array<GRP_REC, CGroupTable::kMaxTenantoGroups> tenantGroups;
    CARDCOUNT_REC cardCount;
    std::array<KOKYAKU_CARD_REC, CCardTable::kMaxKokyakuCards> customerCards;
    std::array<JYUNKAI_CARD_REC, CCardTable::kMaxJyunkaiCards> patrolCards;
    std::array<HOSYU_CARD_REC, CCardTable::kMaxHosyuCards> maintCards;
    std::array<KAIJYOANSHO_REC, CKaijyoAnshoTable::kMaxRecords> unlockPins;
};
