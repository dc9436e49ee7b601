/*
 * Checks the conversions between card texts and their byte forms: an 8-character serial number
 * into 4 bytes, an 18-character card ID into 9 bytes, and back to upper-case hex. Conversion does
 * no checking of its own, so that job falls to IsHexCardText, which is tested on its own.
 */
#include "regdata/CardHex.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

struct HexCase {
    const char* text;
    std::vector<std::uint8_t> bytes;
};

// Short texts are right-aligned: "ABC" fills as if it were "00000ABC", giving 00 00 0A BC, and an
// empty text gives four zero bytes.
TEST(CardHexTest, SerialNumberTextToBytes) {
    const HexCase cases[] = {
        {"1A2B3C4D", {0x1A, 0x2B, 0x3C, 0x4D}},
        {"ABC", {0x00, 0x00, 0x0A, 0xBC}},
        {"", {0x00, 0x00, 0x00, 0x00}},
        {"________", {0xA8, 0xA8, 0xA8, 0xA8}},    // converted without a check, as terminals have been sent
        {"1A2B3C4D99", {0x1A, 0x2B, 0x3C, 0x4D}},  // a longer text: its first eight characters
        {"a0", {0x00, 0x00, 0x00, 0xA0}},          // 'a' gives 42: (42 << 4) kept to 8 bits
    };
    for (const HexCase& c : cases) {
        std::array<std::uint8_t, 4> out{};
        HexToBytes4(c.text, out);
        EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.end()), c.bytes) << c.text;
    }
}

// The full 18-character ID goes through unchanged; a 16-character ID gets two leading '0's, so
// every byte moves one place toward the end.
TEST(CardHexTest, CardIdTextToBytesPadsShortTextsWithZeros) {
    std::array<std::uint8_t, 9> out{};
    HexToBytes9("0123456789ABCDEF01", out);
    EXPECT_EQ(BytesToHex18(out), "0123456789ABCDEF01");
    // 16 characters: the ID keeps its value (blank padding would have sent 0xF0 in the first byte).
    HexToBytes9("123456789ABCDEF0", out);
    EXPECT_EQ(out[0], 0x00);
    EXPECT_EQ(BytesToHex18(out), "00123456789ABCDEF0");
}

// 0x5F must print as "5F" and not as '_'. The edge bytes put 0 and F in each nibble position, so a
// swapped or dropped nibble would fail the round trip.
TEST(CardHexTest, BytesToHexIsUpperCaseAndRoundTrips) {
    const std::array<std::uint8_t, 4> serial = {0x1A, 0x2B, 0x3C, 0x4D};
    EXPECT_EQ(BytesToHex8(serial), "1A2B3C4D");
    std::array<std::uint8_t, 9> id{};
    id.fill(0x5F);
    EXPECT_EQ(BytesToHex18(id), "5F5F5F5F5F5F5F5F5F");
    const std::array<std::uint8_t, 4> edge = {0x00, 0xFF, 0x0F, 0xF0};
    std::array<std::uint8_t, 4> back{};
    HexToBytes4(BytesToHex8(edge), back);
    EXPECT_EQ(back, edge);
}

// The second argument is the longest text accepted. Empty text passes, while lower case, '_' and
// one character too many all fail.
TEST(CardHexTest, ValidatorTellsNonHexTexts) {
    EXPECT_TRUE(IsHexCardText("0123ABCD", 8));
    EXPECT_TRUE(IsHexCardText("", 8));
    EXPECT_FALSE(IsHexCardText("0123abcd", 8));
    EXPECT_FALSE(IsHexCardText("________", 8));
    EXPECT_FALSE(IsHexCardText("0123ABCD0", 8));
    EXPECT_TRUE(IsHexCardText("0123456789ABCDEF01", 18));
}

}  // namespace
