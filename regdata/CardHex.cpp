/*
 * Converts card numbers between upper-case hexadecimal text and fixed-size byte arrays, checks
 * such texts, and builds the serial a copied card gets from a terminal ID. The fixed-size public
 * wrappers all lead into one pair of functions in the unnamed namespace, so the padding and digit
 * rules live in one place.
 */
#include "regdata/CardHex.h"

#include <algorithm>

#include "platform/text/Text.h"

namespace {

void HexToBytes(std::string_view text, std::span<std::uint8_t> out) {
    const std::size_t width = out.size() * 2;
    // Short texts are padded with '0' on the left, so a short card ID keeps its value. (Blanks would turn
    // into nibbles 0xF0 and the ID would come back from the terminal as a different number.)
    std::string padded = text.size() >= width ? std::string(text.substr(0, width))
                                              : std::string(width - text.size(), '0') + std::string(text);
    std::fill(out.begin(), out.end(), std::uint8_t{0});
    // For 4 bytes, "1A" pads to "0000001A" and gives 00 00 00 1A, while a nine-character text
    // keeps only its first eight characters.
    for (std::size_t i = 0; i < width; ++i) {
        const auto c = static_cast<std::uint8_t>(padded[i]);
        const auto v = static_cast<std::uint8_t>(c >= 'A' ? c - 55 : c - 48);
        if (i % 2 == 0) {
            out[i / 2] = static_cast<std::uint8_t>(v << 4);
        } else {
            out[i / 2] |= v;
        }
    }
}

std::string BytesToHex(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(bytes.size() * 2);
    for (const std::uint8_t b : bytes) {
        s += kDigits[b >> 4];
        s += kDigits[b & 0x0F];
    }
    return s;
}

}  // namespace

void HexToBytes4(std::string_view text, std::span<std::uint8_t, 4> out) {
    HexToBytes(text, out);
}

void HexToBytes9(std::string_view text, std::span<std::uint8_t, 9> out) {
    HexToBytes(text, out);
}

std::string BytesToHex8(std::span<const std::uint8_t, 4> bytes) {
    return BytesToHex(bytes);
}

std::string BytesToHex18(std::span<const std::uint8_t, 9> bytes) {
    return BytesToHex(bytes);
}

bool IsHexCardText(std::string_view text, std::size_t width) {
    // An empty text passes, since all_of is true on an empty range.
    return text.size() <= width && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
           });
}

void FormatCardSerial(int /*kind*/, int code, std::string_view termId, std::string& out) {
    // Only the last six characters count, and any six decimal digits fit in five hexadecimal ones
    // (999999 is F423F). For example, termId "12345678" with code 10 gives "5464E00A".
    const std::string_view tail = termId.size() > 6 ? termId.substr(termId.size() - 6) : termId;
    out = text::StrPrintf("%05X%03X", static_cast<unsigned>(text::AtoI(tail)), static_cast<unsigned>(code));
}
