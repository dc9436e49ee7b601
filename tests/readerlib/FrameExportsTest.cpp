// Each command export puts exactly its frame on the line, check byte included.
#include <array>
#include <functional>

#include "ReaderFixture.h"

namespace {

using namespace quoril;

// One case per export: the call to make, the frame it must put on the line, and the result it must
// return.
struct FrameCase {
    const char* name;
    std::function<std::uint32_t()> call;
    std::string frame;  // without the check byte; empty: refused before sending
    // Cases override this where the simulator, with no card placed, answers kNoCard, or where the
    // raw sender returns the exchange's own result.
    std::uint32_t result = quoril::kCardOk;
};

// What the simulated reader answers a card command when no card is there.
constexpr std::uint32_t kNoCard = 0x6A82;

// These output buffers and lengths are shared by every case's lambda. The cases check only what
// was sent, so their contents are never read.
std::array<std::uint8_t, 4096> out;
std::uint8_t length8;
std::uint16_t length16;
std::uint16_t status16;
// Eight IDm bytes followed by eight PMm bytes. The FeliCa frames carry only the first eight, as in
// "0102030405060708".
const std::uint8_t kIdmPmm[16] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                                  0x01, 0x20, 0x22, 0x04, 0x27, 0x67, 0x4E, 0xFF};
// This list goes on the line unchanged as the last six bytes, "010B10018000", of every FeliCa
// block command frame.
const std::uint8_t kList[6] = {0x01, 0x0B, 0x10, 0x01, 0x80, 0x00};
const std::uint8_t kData3[3] = {0xAA, 0xBB, 0xCC};
const std::uint8_t kKey1[8] = {1, 1, 1, 1, 1, 1, 1, 1};
const std::uint8_t kKey2[8] = {2, 2, 2, 2, 2, 2, 2, 2};
// The single bit-frame data byte sent by IcBitThrough, seen as "52" after its bit count 07.
const std::uint8_t kBit = 0x52;
// With command 0x40 and length 4, these bytes follow 40 00 04, which makes the same frame as
// Nm_CardInfoSet(3, 5): 40 00 04 00 13 03 05.
const std::uint8_t kIcData[4] = {0x00, 0x13, 0x03, 0x05};
// For the SAM and EEPROM info sets: L = 0x8A = 138 counts 5 command bytes, these 128 zeros and 5
// more zeros.
const std::array<std::uint8_t, 128> kZeros128{};
// A card search run once (repeat count 1, slot code 0).
const std::uint8_t kSearchOnce[4] = {0x00, 0x01, 0x00, 0x00};

// Joins `hex` `times` times. Zero or a negative count gives an empty string.
std::string Repeat(const std::string& hex, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) {
        s += hex;
    }
    return s;
}

// Each frame starts with a first byte (40, 4C or 4D), then 00, then L, which counts the bytes
// after it. RwReset gives 40 00 04 | 00 01 00 00. ReadWithoutEncryption gives L = 0x13 = 19: 00 59
// 00 00 0E, the 8 IDm bytes and the 6-byte list.
const FrameCase kFrameCases[] = {
    {"RwReset", [] { return Nm_RwReset(); }, "40000400010000"},
    {"RwInfoGet", [] { return Nm_RwInfoGet(out.data()); }, "40000400030000"},
    {"CarrierOn", [] { return Nm_CarrierCtl(1); }, "40000400110100"},
    {"CardInfoSetFeliCa", [] { return Nm_CardInfoSet(3, 5); }, "40000400130305"},
    {"RequestAllA", [] { return Nm_RequestAllA(0x26, 0x01, out.data()); }, "40000400212601"},
    {"SelectA", [] { return Nm_SelectA(0x93, 3, kData3, &length8, out.data()); }, "4000080023930003AABBCC"},
    {"HaltA", [] { return Nm_HaltA(1, &length8, out.data()); }, "40000400290100"},
    {"RequestAllB", [] { return Nm_RequestAllB(0, 2, out.data()); }, "40000400310002"},
    {"Attrib", [] { return Nm_Attrib(3, kData3, &length8, out.data()); }, "4000080033000003AABBCC"},
    {"IcReqest", [] { return Nm_IcReqest(0); }, "4D000A00410000000000000000", kNoCard},
    {"IcSelect", [] { return Nm_IcSelect(&status16, &length16, out.data()); }, "4D000A00430000000000000000",
     kNoCard},
    {"IcHalt", [] { return Nm_IcHalt(); }, "4D000A00490000000000000000", kNoCard},
    {"PollingWildcard", [] { return Nm_Polling(0xFFFF, 0, out.data()); }, "4D00080051000003FFFF00"},
    {"PollingSystemCode", [] { return Nm_Polling(0x12FC, 3, out.data()); }, "4D0008005100000312FC03"},
    {"RwChgIcRcvTmo", [] { return Nm_RwChgIcRcvTmo(200); }, "4C000A00A700000200C8000000"},
    {"RwLed", [] { return Nm_RwLed(1, 2, 0x0102, 0x0304, 0x0506); },
     "4C00120083010206010203040506" + Repeat("00", 7)},
    {"RwTypeSw", [] { return Nm_RwTypeSw(2); }, "4C000A00A10200000000000000"},
    {"RwCrcCtl", [] { return Nm_RwCrcCtl(1, 0, 0x1234); }, "4C000A00A30100021234000000"},
    {"RwRadioCtl", [] { return Nm_RwRadioCtl(1, 2, 10, 11, 12, 13, 14); }, "4C000A00A90102050A0B0C0D0E"},
    // n = 3: (3 + 3) mod 8 = 6 zero bytes, L = 3 + 5 + 6.
    {"IcThrough", [] { return Nm_IcThrough(1, 2, 3, kData3, &status16, &length8, out.data()); },
     "4C000E00A5010203AABBCC" + Repeat("00", 6)},
    // 7 bits: one data byte, (1 + 5) mod 8 = 6 zero bytes, L = 1 + 7 + 6.
    {"IcBitThrough", [] { return Nm_IcBitThrough(1, 2, 0x26, 7, &kBit, &length8, out.data()); },
     "4D000E00AB010203260752" + Repeat("00", 6)},
    {"HsSamInfoSet", [] { return Nm_HsSamInfoSet(kZeros128.data()); },
     "4C008A00BD000080" + Repeat("00", 128 + 5)},
    {"HsRwSelfChk", [] { return Nm_HsRwSelfChk(3, nullptr, nullptr, nullptr); }, ""},
    {"Ic", [] { return Nm_Ic(0x40, 4, kIcData, &length16, out.data()); }, "40000400130305"},
    // The raw sender gives the exchange's own result.
    {"StdSnd", [] { return Nm_StdSnd(7, Bytes("40000400110000").data(), 4); }, "40000400110000", quoril::kOk},
    {"SetAuthenticationKey", [] { return FeliCa_SetAuthenticationKey(1, kKey1, kKey2); },
     "4C0015008D010010" + Repeat("01", 8) + Repeat("02", 8)},
    {"ReadWithoutEncryption",
     [] { return FeliCa_ReadWithoutEncryption(0, kIdmPmm, 6, kList, &length16, out.data()); },
     "4D001300590000"
     "0E"
     "0102030405060708"
     "010B10018000",
     kNoCard},
    {"CardInfoGet", [] { return Nm_CardInfoGet(nullptr); }, "40000400050000"},
    {"AtsGet", [] { return Nm_AtsGet(0x50, &length8, out.data()); }, "40000400255000"},
    {"ParamChg", [] { return Nm_ParamChg(1, 3, kData3, &length8, out.data()); }, "4000080027010003AABBCC"},
    {"HaltB", [] { return Nm_HaltB(3, kData3, &length8, out.data()); }, "4000080039000003AABBCC"},
    {"WakeupAllB", [] { return Nm_WakeupAllB(0, 1, out.data()); }, "400004003B0001"},
    {"RwBuzzer", [] { return Nm_RwBuzzer(1, 2, 0x0102, 0x0304, 0x0506); },
     "4C00120085010206010203040506" + Repeat("00", 7)},
    {"RwSts", [] { return Nm_RwSts(&status16); }, "4C000A008B0000" + Repeat("00", 6)},
    {"AutoSearchCard", [] { return Nm_AutoSearchCard(2, 1, 4, kSearchOnce, &length16, out.data()); },
     "4C0009008F02010400010000"},
    {"HsRwInfoGet",
     [] { return Nm_HsRwInfoGet(out.data(), out.data() + 8, out.data() + 16, &length16, &status16); },
     "4C000400B30000"},
    {"HsCardSearchStart", [] { return Nm_HsCardSearchStart(1); }, "4C000400B90100"},
    {"HsSamInfoGet", [] { return Nm_HsSamInfoGet(2, out.data()); }, "4C000A00BB0200" + Repeat("00", 6)},
    {"HsEepInfoSet", [] { return Nm_HsEepInfoSet(kZeros128.data()); },
     "4C008A00BF000080" + Repeat("00", 128 + 5)},
    {"Read", [] { return FeliCa_Read(0, kIdmPmm, 6, kList, &length16, out.data()); },
     "4D001300550000"
     "0E"
     "0102030405060708"
     "010B10018000"},
    {"Write", [] { return FeliCa_Write(1, kIdmPmm, 6, kList, &length16, out.data()); },
     "4D001300570001"
     "0E"
     "0102030405060708"
     "010B10018000"},
    {"WriteWithoutEncryption",
     [] { return FeliCa_WriteWithoutEncryption(2, kIdmPmm, 6, kList, &length16, out.data()); },
     "4D0013005B0002"
     "0E"
     "0102030405060708"
     "010B10018000"},
    {"Authentication", [] { return FeliCa_Authentication(1, 2, kIdmPmm, 6, kList); },
     "4D001300530102"
     "0E"
     "0102030405060708"
     "010B10018000"},
};

// ReaderFixture supplies the attached library and the simulator `sim` that each case is checked
// against.
class FrameExportsTest : public ReaderFixture, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(FrameExportsTest, SendsExactlyItsFrame) {
    const FrameCase& c = GetParam();
    // The export runs exactly once, so any extra frame would show up in the count below.
    const std::uint32_t r = c.call();
    // Only HsRwSelfChk has an empty frame; its null output pointers must be refused.
    if (c.frame.empty()) {
        // A missing output buffer: refused before anything is sent, port left free.
        EXPECT_EQ(r, kBadArgument);
        EXPECT_TRUE(sim->Frames().empty());
        EXPECT_EQ(Nm_CardInfoSet(1, 0), kCardOk);
        return;
    }
    EXPECT_EQ(r, c.result);
    const std::vector<std::string> frames = sim->Frames();
    // This is an assertion so that frames[0] below is never read from an empty list.
    ASSERT_EQ(frames.size(), 1u);
    // WithCheckByte appends the check byte. The simulator's received copy and the library's own
    // record of the last frame sent must both match.
    EXPECT_EQ(frames[0], WithCheckByte(c.frame));
    EXPECT_EQ(LastSent(), WithCheckByte(c.frame));
    // Beyond the matching bytes, the simulator's "refused" query must also answer "OK 0".
    EXPECT_EQ(sim->Command("refused"), "OK 0");
}

// Case names become test names, so each must be unique and contain only letters and digits.
INSTANTIATE_TEST_SUITE_P(Exports, FrameExportsTest, ::testing::ValuesIn(kFrameCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The example every reader manual gives: the Type A request ends in check byte 0x06.
TEST_F(ReaderFixture, TypeARequestFrameEndsInItsCheckByte) {
    // No card is placed, so the reader answers kNoCard.
    EXPECT_EQ(Nm_IcReqest(0), kNoCard);
    // The expected frame here includes its check byte, written out in full rather than built by
    // WithCheckByte. This checks the check-byte computation on its own.
    EXPECT_EQ(sim->Frames(), std::vector<std::string>{"4D000A0041000000000000000006"});
}

}  // namespace
