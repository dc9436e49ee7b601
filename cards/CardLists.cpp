/*
 * Implements the row emptiness test and the terminal-mode row limits, and builds fresh empty lists
 * sized by those limits.
 */
#include "cards/CardLists.h"

#include <algorithm>

namespace cards {

// The card ID cell is never looked at, in any list or mode.
bool CardRow::OthersEmpty(int list, bool keyIsCardId) const {
    const bool marksEmpty =
        std::all_of(marks.begin(), marks.end(), [](const std::string& m) { return m.empty(); });
    bool others = name.empty() && pin.empty() && personal.empty();
    // Marks count only for customer rows, and groupKind only for master rows.
    if (list == kCardListKokyaku)
        others = others && marksEmpty;
    if (list == kCardListMaster)
        others = others && groupKind == 0;
    // Patrol and maintenance cards in the card-ID modes carry a serial of their own.
    if (keyIsCardId && (list == kCardListJyunkai || list == kCardListHosyu))
        others = others && serial.empty();
    return others;
}

bool SmallTerminal(int termMode) {
    return termMode == 2 || termMode == 3;
}

// A terminal mode of 2 or 3 gives, for example, 200 customer rows instead of 1000. Maintenance and
// any other list value get 10.
int ListRows(int list, int termMode) {
    const bool small = SmallTerminal(termMode);
    switch (list) {
        case kCardListKokyaku:
            return small ? 200 : 1000;
        case kCardListJyunkai:
        case kCardListMaster:
            return small ? 30 : 100;
        default:
            return 10;
    }
}

int PatrolMasterLimit(int termMode) {
    return SmallTerminal(termMode) ? 30 : 100;
}

// Customer rows get 64 area cells and master rows 8 group cells; other lists get none. rowChanged
// starts all false, one flag per row.
CardList EmptyList(int list, int termMode) {
    CardList l;
    const auto n = static_cast<std::size_t>(ListRows(list, termMode));
    l.rows.resize(n);
    for (CardRow& r : l.rows) {
        if (list == kCardListKokyaku)
            r.marks.resize(kAreas);
        if (list == kCardListMaster)
            r.marks.resize(kGroups);
    }
    l.rowChanged.assign(n, false);
    return l;
}

}  // namespace cards
