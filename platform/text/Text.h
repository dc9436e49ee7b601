// Text helpers: UTF-8 inside the program, CP932 (Shift-JIS, Windows code page 932) at its edges.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace text {

// Conversions. Invalid input never stops a conversion: each bad sequence becomes a replacement ("?" in CP932,
// U+FFFD in UTF-8) and `lossy`, when given, is set to true (it is left alone otherwise). ToCp932 sets it too
// for a character CP932 holds only as a look-alike (U+00AC, U+00A2, U+00A3, U+00A5, U+203E, U+2014, U+2016,
// U+2212, U+301C): it is written as that look-alike's code, which reads back as another character. FromCp932
// reads a character with two codes (the NEC and IBM rows) as that one character, without loss.
std::string ToCp932(std::string_view utf8, bool* lossy = nullptr);
std::string FromCp932(std::string_view cp932, bool* lossy = nullptr);

// CP932 byte length of a UTF-8 text (a full-width character counts 2, a half-width katakana 1).
std::size_t Cp932Length(std::string_view utf8);

// The longest prefix of a UTF-8 text whose CP932 form fits in `maxBytes`; never splits a character.
std::string Cp932Truncate(std::string_view utf8, std::size_t maxBytes);

// The same on CP932 bytes: cuts at `maxBytes` but never between a lead byte and its trail byte.
std::string Cp932TruncateBytes(std::string_view cp932, std::size_t maxBytes);

// True for a CP932 lead byte (0x81-0x9F, 0xE0-0xFC).
bool IsCp932LeadByte(unsigned char c);

// Which byte a lead byte takes as the second byte of its character.
enum class Cp932Trail {
    // whatever byte follows (cutting to a byte limit, reading a fixed-width field)
    Any,
    // only a trail byte (0x40-0x7E, 0x80-0xFC), else the lead byte stands alone (converting, the CSV sets)
    Checked,
};

// Width in bytes of the CP932 character that starts at `pos` (< cp932.size()): 2 for a lead byte and the byte
// after it as `trail` takes it, else 1. A lead byte at the end of the text is 1 wide.
std::size_t Cp932CharWidth(std::string_view cp932, std::size_t pos, Cp932Trail trail);

// ASCII white space (space, tab, CR, LF, VT, FF) removed from the ends.
std::string_view TrimLeft(std::string_view s);
std::string_view TrimRight(std::string_view s);
std::string_view Trim(std::string_view s);

// Equal when the texts differ at most in the letter case of ASCII letters, as the databases compare their
// text keys (other characters, full-width letters included, compare byte for byte).
bool EqualsNoCase(std::string_view a, std::string_view b);

// C `atoi`: leading white space, an optional sign, decimal digits up to the first other character; no digits
// gives 0. The value wraps modulo 2^32 like the C runtime's accumulation does, so that a caller storing it
// into a narrower field (`uint8_t`, `int16_t`, ...) keeps the low bits of the number written.
std::int32_t AtoI(std::string_view s);

// C `strtoul(s, nullptr, 16)`: leading white space, optional "0x"/"0X", hexadecimal digits up to the first
// other character; wraps modulo 2^32.
std::uint32_t AtoHex(std::string_view s);

// Narrowing with the C conversion rules (modulo 2^n), spelled out where a stored field relies on it.
inline std::uint8_t WrapU8(std::int64_t v) {
    return static_cast<std::uint8_t>(v);
}
inline std::int16_t WrapI16(std::int64_t v) {
    return static_cast<std::int16_t>(v);
}
inline std::uint16_t WrapU16(std::int64_t v) {
    return static_cast<std::uint16_t>(v);
}
inline std::int32_t WrapI32(std::int64_t v) {
    return static_cast<std::int32_t>(v);
}

// printf into a std::string; the format is checked by the compiler.
std::string StrPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ASCII digits 0-9 replaced by the full-width digits ０-９ (other characters unchanged).
std::string ToFullWidthDigits(std::string_view utf8);

// Hexadecimal helpers. HexEncode writes two upper-case digits a byte; HexDecode reads pairs of digits (either
// case) and returns false on an odd length or a non-hex character.
std::string HexEncode(std::span<const std::uint8_t> bytes);
std::string HexEncode(std::string_view bytes);
bool HexDecode(std::string_view hex, std::vector<std::uint8_t>& out);

}  // namespace text
