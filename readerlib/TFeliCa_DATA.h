// The FeliCa polling table: the cards (IDm, PMm) of the last polling or card search, so that each FeliCa
// command can be timed with the response-time parameters of the card it is sent to.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace quoril {

class TFeliCa_DATA {
  public:
    static constexpr std::size_t kEntryCount = 16;
    static constexpr std::size_t kEntrySize = 18;  // IDm (8), PMm (8), 2 bytes as the reader sends them
    static constexpr std::size_t kTableSize = kEntryCount * kEntrySize;
    using Pmm = std::array<std::uint8_t, 8>;
    static constexpr Pmm kDefaultPmm = {0x01, 0x06, 0x4E, 0x4B, 0x9D, 0x9D, 0xD1, 0xFF};

    TFeliCa_DATA();

    // Copies up to kTableSize bytes to the start of the table; later entries keep their content. 1 when the
    // source cannot be read, else 0.
    int Store(const std::uint8_t* bytes, std::size_t count);
    // The PMm of the first entry whose IDm equals the 8 given bytes, else the default PMm.
    Pmm FindPmm(std::span<const std::uint8_t, 8> idm) const;

  private:
    std::array<std::uint8_t, kTableSize> entries_{};
    Pmm defaultPmm_ = kDefaultPmm;
};

}  // namespace quoril
