// Card numbers between their hexadecimal text and their binary form: the serial number (8 characters, 4
// bytes) and the 18-digit card ID (18 characters, 9 bytes). Used by the card records and the card reader.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The text right-aligned in 8 characters with '0' in front (a longer text: its first 8 characters), each
// pair of characters one byte, the first the high nibble. Characters other than 0-9 and A-F are converted
// without a check: c − 55 from 'A' upward, else c − 48 (so "________" gives four bytes 0xA8), which is what
// terminals have always been sent; IsHexCardText tells a screen which texts those are.
void HexToBytes4(std::string_view text, std::span<std::uint8_t, 4> out);
// The same in 18 characters and 9 bytes.
void HexToBytes9(std::string_view text, std::span<std::uint8_t, 9> out);

// Each byte as two upper-case hexadecimal digits.
std::string BytesToHex8(std::span<const std::uint8_t, 4> bytes);
std::string BytesToHex18(std::span<const std::uint8_t, 9> bytes);

// True when every character is 0-9 or A-F and the text fits its width (8 or 18).
bool IsHexCardText(std::string_view text, std::size_t width);

// The serial number the terminal copy gives a card of the new terminal: the decimal value of the last six
// characters of the terminal ID as 5 hexadecimal digits, then the code as 3 (8 upper-case characters for
// codes up to 4095). The card kind (0-3) changes nothing.
void FormatCardSerial(int kind, int code, std::string_view termId, std::string& out);
