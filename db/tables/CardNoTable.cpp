#include "db/tables/CardNoTable.h"

#include "platform/text/Text.h"

std::array<CardNoEntry, cardno::kCount> CardNoTable;
std::array<std::int32_t, 4> CardListReload{};

void InitCardNoTable() {
    for (std::size_t i = 0; i < CardNoTable.size(); ++i) {
        CardNoEntry& entry = CardNoTable[i];
        entry.CardNo = text::StrPrintf("%03X", static_cast<unsigned>(i + 1));
        entry.KokyakuUsed = 0;
        entry.JyunkaiUsed = 0;
        entry.HosyuUsed = 0;
    }
}
