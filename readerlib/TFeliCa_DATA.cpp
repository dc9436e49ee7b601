/*
 * Holds a flat table of 16 card entries of 18 bytes each, in which each PMm starts as the default
 * PMm. Store overwrites a prefix of the table with reader bytes, and FindPmm looks up a PMm by
 * IDm.
 */
#include "readerlib/TFeliCa_DATA.h"

#include <algorithm>
#include <cstring>

namespace quoril {

TFeliCa_DATA::TFeliCa_DATA() {
    for (std::size_t i = 0; i < kEntryCount; ++i) {
        // Offset 8 is the PMm within an entry. An entry that Store's copy never reaches therefore
        // still answers with the default PMm.
        std::copy(defaultPmm_.begin(), defaultPmm_.end(), entries_.begin() + i * kEntrySize + 8);
    }
}

int TFeliCa_DATA::Store(const std::uint8_t* bytes, std::size_t count) {
    if (bytes == nullptr) {
        return 1;
    }
    std::memcpy(entries_.data(), bytes, std::min(count, kTableSize));
    return 0;
}

TFeliCa_DATA::Pmm TFeliCa_DATA::FindPmm(std::span<const std::uint8_t, 8> idm) const {
    for (std::size_t i = 0; i < kEntryCount; ++i) {
        const std::uint8_t* entry = entries_.data() + i * kEntrySize;
        if (std::equal(idm.begin(), idm.end(), entry)) {
            Pmm pmm;
            std::copy(entry + 8, entry + 16, pmm.begin());
            return pmm;
        }
    }
    return defaultPmm_;
}

}  // namespace quoril
