/*
 * Defines the card-number list and the reload flags. A terminal keeps its flag entry only while at
 * least one of its four flags is raised.
 */
#include "db/tables/CardNoTable.h"

#include <algorithm>

#include "platform/text/Text.h"

std::array<CardNoEntry, cardno::kCount> CardNoTable;
CardListReloadFlags CardListReload;

void CardListReloadFlags::Raise(std::string_view termId) {
    // Raising replaces any existing entry, so all four lists become raised again even if some were
    // already taken.
    raised_.insert_or_assign(std::string(termId), std::array<bool, 4>{true, true, true, true});
}

bool CardListReloadFlags::IsRaised(std::string_view termId, int list) const {
    const auto found = raised_.find(termId);
    // A terminal with no entry, or a list index outside 0-3, reads as not raised.
    return found != raised_.end() && list >= 0 && list < static_cast<int>(found->second.size()) &&
           found->second[static_cast<std::size_t>(list)];
}

bool CardListReloadFlags::Take(std::string_view termId, int list) {
    if (!IsRaised(termId, list)) {
        return false;
    }
    const auto found = raised_.find(termId);
    found->second[static_cast<std::size_t>(list)] = false;
    // Erasing the entry once its last flag falls is what keeps raised_ limited to terminals that
    // still have a flag raised.
    if (std::none_of(found->second.begin(), found->second.end(), [](bool raised) { return raised; })) {
        raised_.erase(found);
    }
    return true;
}

void InitCardNoTable() {
    for (std::size_t i = 0; i < CardNoTable.size(); ++i) {
        CardNoEntry& entry = CardNoTable[i];
        // For example, entry 0 becomes "001", entry 999 becomes "3E8" and entry 1109 becomes
        // "456".
        entry.CardNo = text::StrPrintf("%03X", static_cast<unsigned>(i + 1));
        entry.KokyakuUsed = 0;
        entry.JyunkaiUsed = 0;
        entry.HosyuUsed = 0;
    }
}
