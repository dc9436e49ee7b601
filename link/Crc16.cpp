/*
 * Computes the CRC-16 that checks link frames, one bit at a time, and writes frame bytes as
 * hexadecimal text for the frame log.
 */
#include "link/Crc16.h"

std::uint16_t Crc16(int count, const std::uint8_t* bytes) {
    std::uint16_t crc = 0;
    for (int i = 0; i < count; ++i) {
        // Each byte goes into the low bits, then eight right shifts fold in 0xA001 whenever the
        // bit shifted out was 1.
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                            : static_cast<std::uint16_t>(crc >> 1);
        }
    }
    return crc;
}

void BytesToHexText(char* text, const std::uint8_t* bytes, int count) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    if (count > 255) {
        count = 255;
    }
    for (int i = 0; i < count; ++i) {
        text[2 * i] = kDigits[bytes[i] >> 4];
        text[2 * i + 1] = kDigits[bytes[i] & 0xF];
    }
    // A negative count writes only the terminator; a count of 3 writes six digits and puts the
    // zero at index 6.
    text[count < 0 ? 0 : 2 * count] = '\0';
}
