// Link frames: CRC-16/ARC and the frames the system builds, checked against known byte vectors.
#include "link/Crc16.h"
#include "link/LinkFrame.h"
#include "link/SerialConfigWord.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Frame = std::array<std::uint8_t, linkframe::kMaxSendLength>;

// The buffer holds one byte beyond the 2n hex digits, room for a terminator that BytesToHexText
// may write. The resize then cuts the string to the digits alone, so it compares cleanly with the
// expected texts. For n = 4 the buffer is 9 bytes and the result is 8 characters.
std::string Hex(const std::uint8_t* p, int n) {
    std::string text(static_cast<std::size_t>(2 * n + 1), '\0');
    BytesToHexText(text.data(), p, n);
    text.resize(static_cast<std::size_t>(2 * n));
    return text;
}

// One CRC vector: the input text and the CRC16 value expected over its bytes.
struct CrcCase {
    std::string input;
    std::uint16_t crc;
};

// The empty input checks the value CRC16 returns when no byte is processed. "123456789" is the
// usual check string, and 0xBB3D is the published CRC-16/ARC check value for it.
TEST(Crc16, KnownVectors) {
    const std::vector<CrcCase> cases = {
        {"", 0x0000},
        {"abc", 0x9738},
        {"123456789", 0xBB3D},
    };
    for (const auto& c : cases) {
        // CRC16 takes the byte count first and the bytes second. The input is streamed on failure
        // so the failing vector is named.
        EXPECT_EQ(
            Crc16(static_cast<int>(c.input.size()), reinterpret_cast<const std::uint8_t*>(c.input.data())),
            c.crc)
            << c.input;
    }
}

// One frame vector. hexEnd is compared with the tail of the frame's hex text. A 40-digit hexEnd
// covers all 20 bytes of the frame; an 8-digit one covers only its last 4 bytes.
struct FrameCase {
    const char* word;
    bool modem;
    std::uint8_t resend;  // 0 first sending, 1 and 2 the re-sends
    int length;
    std::string hexEnd;  // the last bytes of the frame, or the whole frame
};

// The first two END_ cases expect the same 20 bytes with modem off and on, so END_ is built alike
// in both forms. The re-sent and DSCR/DSCA cases differ from the first only in the last two bytes
// of the tail checked.
TEST(LinkFrame, BuiltFramesMatchTheWireVectors) {
    const std::vector<FrameCase> cases = {
        {"END_", false, 0, 20, "FC5230315430310030303230454E445F7EFB15FC"},
        {"END_", true, 0, 20, "FC5230315430310030303230454E445F7EFB15FC"},
        {"END_", false, 1, 20, "7EFB1100"},
        {"END_", false, 2, 20, "7EFB1E44"},
        {"DSCR", false, 0, 20, "7EFB6898"},
        {"DSCA", false, 0, 20, "7EFB995D"},
    };
    for (const auto& c : cases) {
        Frame f{};
        // Empty spans stand for no ID area and no data. The returned length is the number of bytes
        // of f that form the frame.
        const int length = linkframe::BuildFrame(f, c.word, c.modem, {}, {});
        ASSERT_EQ(length, c.length) << c.word;
        // A resend of 0 stands for the first sending, so the frame is checked exactly as built.
        if (c.resend != 0) {
            linkframe::MarkResend(f.data(), length, c.resend);
        }
        const std::string hex = Hex(f.data(), length);
        // Only the last hexEnd.size() digits are compared, so a short hexEnd checks only the
        // frame's end.
        EXPECT_EQ(hex.substr(hex.size() - c.hexEnd.size()), c.hexEnd)
            << c.word << " resend " << int(c.resend);
    }
}

// Expected lengths of one word's frame in its modem form and its local form.
struct LengthCase {
    const char* word;
    int modem;
    int local;
};

TEST(LinkFrame, ModemAndLocalFormsHaveTheirLengthsAndCarryTheIdAreaOnlyOnTheModem) {
    const std::vector<LengthCase> cases = {
        {"ANSE", 32, 32},   {"XWED", 32, 32},  {"STTM", 32, 32},  {"XRDT", 128, 32}, {"XWDT", 128, 32},
        {"XWCD", 132, 132}, {"SETK", 128, 88}, {"SESK", 128, 88}, {"RCOR", 128, 84}, {"RCSM", 128, 84},
        {"RCRM", 128, 84},  {"LGDR", 128, 24}, {"LGNR", 128, 24},
    };
    // A 16-byte ID area. It is checked only where the modem frame is 128 bytes, at bytes 108-123.
    const std::string id = "ABCDEFGH00019846";
    const std::span<const std::uint8_t> idArea(reinterpret_cast<const std::uint8_t*>(id.data()), id.size());
    for (const auto& c : cases) {
        Frame f{};
        EXPECT_EQ(linkframe::BuildFrame(f, c.word, true, idArea, {}), c.modem) << c.word;
        if (c.modem == 128) {
            EXPECT_EQ(std::string(f.begin() + 108, f.begin() + 124), id) << c.word;
        }
        // Bytes 8-11 of the modem frame hold its length as four decimal digits. For 32 the test
        // expects "00" + "32" = "0032"; for 128 it expects "0" + "128" = "0128". This is checked
        // before the local build reuses f.
        EXPECT_EQ(std::string(f.begin() + 8, f.begin() + 12),
                  (c.modem < 100 ? "00" : "0") + std::to_string(c.modem));
        // The same buffer is rebuilt in local form, overwriting the modem frame before the trailer
        // checks below.
        const int local = linkframe::BuildFrame(f, c.word, false, idArea, {});
        EXPECT_EQ(local, c.local) << c.word;
        // Each local frame ends in 0x7E, 0xFB, then the CRC low byte, then the high byte. The CRC
        // covers bytes 1 through the 0xFB byte, with byte 0 left out. For local = 32, it spans
        // bytes 1-29 and is stored in bytes 30 and 31.
        EXPECT_EQ(f[static_cast<std::size_t>(local - 4)], 0x7E);
        EXPECT_EQ(f[static_cast<std::size_t>(local - 3)], 0xFB);
        const std::uint16_t crc = Crc16(local - 3, f.data() + 1);
        EXPECT_EQ(f[static_cast<std::size_t>(local - 2)], crc & 0xFF);
        EXPECT_EQ(f[static_cast<std::size_t>(local - 1)], crc >> 8);
        EXPECT_EQ(std::string(f.begin() + 1, f.begin() + 7), "R01T01");
    }
    // An unrecognised word builds nothing and returns 0.
    Frame unknown{};
    EXPECT_EQ(linkframe::BuildFrame(unknown, "NOPE", true, {}, {}), 0);
}

TEST(LinkFrame, TemplatesPrefillTheirData) {
    Frame f{};
    const std::uint8_t count[10] = {'0', '0', '0', '0', 'w', '0', '9', '9', 0x09, 0x2F};
    // With the sixth argument "XRV2", bytes 12-15 hold "XRV2", not the word. The ten count bytes
    // follow, and then "__" pads the 16-byte area.
    ASSERT_EQ(linkframe::BuildFrame(f, "XRDT", false, {}, count, "XRV2"), 32);
    EXPECT_EQ(std::string(f.begin() + 12, f.begin() + 28), std::string("XRV20000w099\x09\x2F__", 16));
    // LGDR and SETK put their fixed data at byte 16 even though no data is passed. For SETK, the
    // '_' padding resumes at byte 20.
    ASSERT_EQ(linkframe::BuildFrame(f, "LGDR", false, {}, {}), 24);
    EXPECT_EQ(Hex(f.data() + 16, 4), "0001FFFF");
    ASSERT_EQ(linkframe::BuildFrame(f, "SETK", true, {}, {}), 128);
    EXPECT_EQ(Hex(f.data() + 16, 4), "FFFFFFFF");
    EXPECT_EQ(f[20], '_');
    ASSERT_EQ(linkframe::BuildFrame(f, "ANSE", true, {}, {}), 32);
    EXPECT_EQ(std::string(f.begin() + 12, f.begin() + 28), "ANSE____________");
}

// "DSCR" sits inside the RCOR frame's data. FrameHasWord must match only at the word position, so
// that text does not count.
TEST(LinkFrame, WordsAreRecognisedOnlyInTheWordPosition) {
    Frame f{};
    std::string data(64, 'x');
    data.replace(10, 4, "DSCR");
    const int length = linkframe::BuildFrame(
        f, "RCOR", false, {}, std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
    EXPECT_TRUE(linkframe::FrameHasWord(f.data(), length, "RCOR"));
    EXPECT_FALSE(linkframe::FrameHasWord(f.data(), length, "DSCR"));
    Frame ack{};
    const int ackLength = linkframe::BuildFrame(ack, "ANSE", false, {}, {});
    // A five-character word is also matched against byte 16. ANSE has '_' there, so "ANSE2"
    // matches only after that byte is set to '2'.
    EXPECT_TRUE(linkframe::FrameHasWord(ack.data(), ackLength, "ANSE_"));
    EXPECT_FALSE(linkframe::FrameHasWord(ack.data(), ackLength, "ANSE2"));
    ack[16] = '2';
    EXPECT_TRUE(linkframe::FrameHasWord(ack.data(), ackLength, "ANSE2"));
}

struct WordCase {
    SerialConfigWord word;
    std::uint32_t baud;
    serial::Parity parity;
    bool ctsFlow;
    bool dsrFlow;
};

// Both XON/XOFF flags are set beforehand, so the final check proves that applying the word clears
// them.
TEST(SerialConfigWord, WordsInUseDecodeToTheirLines) {
    const std::vector<WordCase> cases = {
        {0x2A225117, 9600, serial::Parity::None, false, false},
        {0x2522531A, 38400, serial::Parity::Even, true, true},
        {0x25225217, 9600, serial::Parity::Odd, true, true},
        {0x25225218, 14400, serial::Parity::Odd, true, true},
        {0x2522521B, 56000, serial::Parity::Odd, true, true},
        {0x2522521E, 128000, serial::Parity::Odd, true, true},
        {0x2522521F, 256000, serial::Parity::Odd, true, true},
    };
    for (const auto& c : cases) {
        serial::LineSettings s;
        s.xonXoffIn = s.xonXoffOut = true;
        ASSERT_TRUE(ApplySerialConfigWord(c.word, s));
        EXPECT_EQ(s.baud, c.baud);
        EXPECT_EQ(s.parity, c.parity);
        EXPECT_EQ(s.parityCheck, c.parity != serial::Parity::None);
        EXPECT_EQ(s.dataBits, 8);
        EXPECT_EQ(s.stopBits, serial::StopBits::One);
        EXPECT_EQ(s.ctsOutFlow, c.ctsFlow);
        EXPECT_EQ(s.dsrOutFlow, c.dsrFlow);
        EXPECT_EQ(s.dtr, serial::LineControl::On);
        EXPECT_EQ(s.rts, serial::LineControl::On);
        EXPECT_FALSE(s.xonXoffIn || s.xonXoffOut);
    }
    // Word 0 is accepted and changes no field: baud and data bits keep the values set here.
    serial::LineSettings untouched{.baud = 1234, .dataBits = 7};
    ASSERT_TRUE(ApplySerialConfigWord(0, untouched));
    EXPECT_EQ(untouched.baud, 1234u);
    EXPECT_EQ(untouched.dataBits, 7);
    // The trailing comment gives the reason 0x1000 is rejected: it asks for 4 data bits.
    EXPECT_FALSE(ApplySerialConfigWord(0x1000, untouched));  // 4 data bits
}

}  // namespace
