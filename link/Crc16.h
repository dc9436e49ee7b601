// The check sum of link frames (CRC-16/ARC) and the hexadecimal text of frame bytes for the frame log.
#pragma once

#include <cstdint>

// CRC-16/ARC: reflected polynomial 0xA001, initial value 0, no final XOR; 0 for a count of 0.
std::uint16_t Crc16(int count, const std::uint8_t* bytes);

// Two upper-case hexadecimal digits per byte and a terminating zero into `text` (room for 2 * count + 1);
// count is at most 255, anything above is cut to 255.
void BytesToHexText(char* text, const std::uint8_t* bytes, int count);
