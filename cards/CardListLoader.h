// Reading one card list of the current terminal into its card cache and into rows as the page shows them; in
// the card-ID modes each card shown marks its number in CardNoTable.
#pragma once

#include "cards/CardLists.h"

namespace cards {

// The list's rows (EmptyList shape) from its table: the number of cards read, -1 on a database error (the
// cache is then zeroed and the rows empty). The terminal's CardListReload flag of the list is lowered.
int LoadCardList(int list, const CardContext& context, CardList& out);

// The list's read-error message.
const char* ReadFailedMessage(int list);

}  // namespace cards
