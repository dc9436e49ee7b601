// A full registration image in the order the export places it, every field a distinct value and the two-byte
// texts at their byte limits; the import tests and the import/export benchmark send it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/tables/CInputDevTable.h"
#include "db/tables/COutputDevTable.h"
#include "regdata/RegRecord.h"

namespace regimage {

struct Image {
    std::vector<regrec::Slot> slots = std::vector<regrec::Slot>(regrec::kSlots);
    std::size_t count = 0;

    regrec::Slots Span() { return regrec::Slots(slots.data(), regrec::kSlots); }
    regrec::ConstSlots ConstSpan() const { return regrec::ConstSlots(slots.data(), regrec::kSlots); }
    std::uint8_t* Next() { return slots[count++].data(); }
    std::string Key(std::size_t i) const;
    int Find(std::string_view key) const;
};

// How many cards of each kind the image carries, and says it carries in its card-count record. Patrol cards
// count the master cards with them (every third one is a master card).
struct CardCounts {
    int customer = 3;
    int patrol = 3;
    int maint = 1;
};

// The image of terminal `termId` in terminal mode `mode` (which it leaves in Settings.PcMode, as the builders
// read it).
Image FullImage(int mode, const char* termId, CardCounts cards = {});

// Channel c (from 0) of input device `device`, and contact c of output device `device`; `named` fills every
// field, otherwise the rows are the defaults a present device gets.
INPUTDEV_REC Channel(const std::string& device, std::size_t c, bool named);
OUTPUTDEV_REC Contact(const std::string& device, std::size_t c, bool named);

}  // namespace regimage
