// Reading a device's contact rows into slots by channel, for the pages of the input and output expansion
// devices.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "db/TermList.h"

namespace editor {

// The rows of the current terminal's device `device`, each in the slot of its channel; a channel without a
// row keeps the table's defaults. false when the read failed (the slots are then untouched).
template <class Rec, class Table, std::size_t N>
bool ReadByChannel(std::array<Rec, N>& placed, const std::string& device) {
    std::array<Rec, N> read{};
    read[0].TERM_ID = CurrentTerminal.TERM_ID;
    read[0].SOUCHI_ID = device;
    if (Table().ReadAllRecords(std::span<Rec>(read)) != 1)
        return false;
    for (std::size_t k = 0; k < N; ++k) {
        Table().InitRecord(&placed[k]);
        placed[k].TERM_ID = CurrentTerminal.TERM_ID;
        placed[k].SOUCHI_ID = device;
        placed[k].CHID = static_cast<std::uint8_t>(k + 1);
    }
    for (const Rec& rec : read)
        if (rec.CHID >= 1 && rec.CHID <= N && rec.SOUCHI_ID == device)
            placed[rec.CHID - 1U] = rec;
    return true;
}

}  // namespace editor
