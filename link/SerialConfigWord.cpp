/*
 * Decodes a packed 32-bit word into serial line settings field by field. Each group sits at a
 * fixed shift: baud in bits 0–3, stop bits in 4–5, parity in 8–10, data bits in 12–14, DTR in
 * 16–17, RTS in 20–22, the CTS/DSR flags in 24–27 and XON/XOFF in 28–29. A zero or unknown field
 * leaves its settings member as it was. Only a request for 4 data bits makes the result false, and
 * the other groups are applied all the same.
 */
#include "link/SerialConfigWord.h"

namespace {

// Indexed by the 4-bit baud field; entry 0 is never read, because a zero field keeps the rate. For
// example, field 7 gives 9600.
constexpr std::uint32_t kBaudRates[16] = {0,     110,   300,   600,   1200,  2400,   4800,   9600,
                                          14400, 19200, 38400, 56000, 57600, 115200, 128000, 256000};

std::uint32_t Field(SerialConfigWord word, int shift, std::uint32_t mask) {
    return (word >> shift) & mask;
}

// Codes 1–4 pick a control; any other code returns `current` unchanged.
serial::LineControl ControlOf(std::uint32_t value, serial::LineControl current) {
    switch (value) {
        case 1:
            return serial::LineControl::Off;
        case 2:
            return serial::LineControl::On;
        case 3:
            return serial::LineControl::Handshake;
        case 4:
            return serial::LineControl::Toggle;
        default:
            return current;
    }
}

}  // namespace

bool ApplySerialConfigWord(SerialConfigWord word, serial::LineSettings& s) {
    if (const auto baud = Field(word, 0, 0xF); baud != 0) {
        s.baud = kBaudRates[baud];
    }
    switch (Field(word, 4, 0x3)) {
        case 1:
            s.stopBits = serial::StopBits::One;
            break;
        case 2:
            s.stopBits = serial::StopBits::OneAndHalf;
            break;
        case 3:
            s.stopBits = serial::StopBits::Two;
            break;
        default:
            break;
    }
    // Parity none turns the checking off; any real parity turns it on (a bad byte is then replaced).
    constexpr serial::Parity kParities[] = {serial::Parity::None, serial::Parity::Odd, serial::Parity::Even,
                                            serial::Parity::Mark, serial::Parity::Space};
    // For example, field 3 takes kParities[2], Even, with checking on, and field 1 gives None with
    // checking off; 0, 6 and 7 change nothing.
    if (const auto parity = Field(word, 8, 0x7); parity >= 1 && parity <= 5) {
        s.parity = kParities[parity - 1];
        s.parityCheck = parity != 1;
    }
    bool ok = true;
    if (const auto bits = Field(word, 12, 0x7); bits == 1) {
        ok = false;  // 4 data bits: no UART under Linux offers it
    } else if (bits >= 2 && bits <= 5) {
        // Fields 2–5 give 5–8 data bits; for example, field 4 gives 7.
        s.dataBits = static_cast<int>(bits) + 3;
    }
    // The 2-bit DTR field holds at most 3, so Toggle is reachable only through RTS.
    if (const auto dtr = Field(word, 16, 0x3); dtr != 0) {
        s.dtr = ControlOf(dtr, s.dtr);
    }
    if (const auto rts = Field(word, 20, 0x7); rts >= 1 && rts <= 4) {
        s.rts = ControlOf(rts, s.rts);
    }
    if (word & (1u << 24))
        s.ctsOutFlow = true;
    // When both bits 24 and 25 are set, the clear comes last and wins; the same holds for bits 26
    // and 27.
    if (word & (1u << 25))
        s.ctsOutFlow = false;
    if (word & (1u << 26))
        s.dsrOutFlow = true;
    if (word & (1u << 27))
        s.dsrOutFlow = false;
    switch (Field(word, 28, 0x3)) {
        case 1:
            s.xonXoffOut = s.xonXoffIn = true;
            break;
        case 2:
            s.xonXoffOut = s.xonXoffIn = false;
            break;
        default:
            break;
    }
    return ok;
}
