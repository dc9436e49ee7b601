// One terminal's device configuration: the row of M_TERMCONSTRUCT. Numbered fields are arrays, element 0
// being device 1 (INDEVICE_UMU[0] is the column INDEVICE1_UMU); all numbers are 16-bit as the screens use
// them, though the table keeps bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

struct TERMCONSTRUCT_REC {
    static constexpr std::size_t kTermIdBytes = 49;  // what the record keeps of a TERM_ID (CP932 bytes)
    static constexpr std::size_t kStampBytes = 14;   // "%04d%02d%02d%02d%02d%02d"

    std::string TERM_ID;
    std::uint16_t TERM_UMU = 0;  // transmitter ("送信機") present
    std::array<std::uint16_t, 4> SCHEDULER_UMU{};
    std::array<std::uint16_t, 10> INDEVICE_UMU{};
    std::array<std::uint16_t, 10> INDEVICE_KIND{};
    std::array<std::uint16_t, 10> OUTDEVICE_UMU{};
    std::array<std::uint16_t, 10> OUTDEVICE_KIND{};
    std::array<std::uint16_t, 4> IMGDEVICE_UMU{};
    std::array<std::uint16_t, 4> IMGDEVICE_KIND{};
    std::array<std::uint16_t, 30> DSPDEVICE_UMU{};
    std::array<std::uint16_t, 8> ELECTRICKEY_UMU{};
    std::array<std::uint16_t, 8> ELECTRICKEY_KIND{};
    std::array<std::uint16_t, 64> CARDREADER_UMU{};
    std::array<std::uint16_t, 64> CARDREADER_KIND{};
    std::array<std::uint16_t, 16> KEYBOX_UMU{};
    std::string UPDATE;
    std::string READDATE;
    std::string WRITEDATE;

    bool operator==(const TERMCONSTRUCT_REC&) const = default;
};
