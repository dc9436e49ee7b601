// The save of one card list into the terminal's database: the rows edited since the list was loaded are
// written, cards that left the list are deleted, and in the card-ID modes each new card gets a serial of
// the system's own from CardNoTable. One save is one transaction: a failure leaves every card, the counts and
// CardNoTable as they were.
#pragma once

#include <string>

#include "cards/CardListRules.h"

namespace cards {

struct SaveOutcome {
    bool saved = false;
    std::string message;  // the failure's message; empty when saved
};

// Saves `list` of `lists` against the card caches the list was loaded into (CustomerCardCache,
// PatrolCardCache, MasterCardCache, MaintCardCache). Runs on TermConn.
SaveOutcome SaveCardList(int list, const CardLists& lists, const CardContext& context);

// The list's message when a table operation fails.
const char* UpdateFailedMessage(int list);

}  // namespace cards
