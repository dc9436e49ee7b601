// Replies longer than a bare status word, taken apart by the exports: what lands in the caller's buffer and
// length outputs, and which status word is the result. The simulated reader answers each command with a
// canned body (data, then the status word).
#include <cstring>
#include <functional>

#include "ReaderFixture.h"

namespace {

using namespace quoril;

// What an export left in its outputs, as text a case can state.
using Call = std::function<std::uint32_t(std::string& outputs)>;

struct ParseCase {
    const char* name;
    const char* command;  // header and command byte of the frame, as the canned answer is keyed
    const char* body;     // the reply's data and status word
    Call call;
    std::uint32_t result;
    const char* outputs;
};

std::string Hex(const std::uint8_t* bytes, std::size_t count) {
    return text::HexEncode(std::vector<std::uint8_t>(bytes, bytes + count));
}

// A buffer output: the bytes the export wrote up to the first untouched guard byte (0xEE).
std::string Filled(const std::vector<std::uint8_t>& buffer) {
    std::size_t n = 0;
    while (n < buffer.size() && buffer[n] != 0xEE) {
        ++n;
    }
    return Hex(buffer.data(), n);
}

std::vector<std::uint8_t> Guarded() {
    return std::vector<std::uint8_t>(4096, 0xEE);
}

const std::uint8_t kData[] = {0x11, 0x22};

const ParseCase kCases[] = {
    {"SelectA", "4023", "01020304059000",
     [](std::string& out) {
         auto buffer = Guarded();
         std::uint8_t length = 0;
         const auto r = Nm_SelectA(1, 2, kData, &length, buffer.data());
         out = std::to_string(length) + " " + Filled(buffer);
         return r;
     },
     kCardOk, "5 0102030405"},
    {"AtsGet", "4025", "05788070029000",
     [](std::string& out) {
         auto buffer = Guarded();
         std::uint8_t length = 0;
         const auto r = Nm_AtsGet(0, &length, buffer.data());
         out = std::to_string(length) + " " + Filled(buffer);
         return r;
     },
     kCardOk, "5 0578807002"},
    {"ParamChg", "4027", "D06A81",
     [](std::string& out) {
         auto buffer = Guarded();
         std::uint8_t length = 0;
         const auto r = Nm_ParamChg(0, 2, kData, &length, buffer.data());
         out = std::to_string(length) + " " + Filled(buffer);
         return r;
     },
     0x6A81, "1 D0"},
    // Halt A counts the status word in its length.
    {"HaltA", "4029", "AABB9000",
     [](std::string& out) {
         auto buffer = Guarded();
         std::uint8_t length = 0;
         const auto r = Nm_HaltA(0, &length, buffer.data());
         out = std::to_string(length) + " " + Filled(buffer);
         return r;
     },
     kCardOk, "4 AABB"},
    {"Attrib", "4033", "109000",
     [](std::string& out) {
         auto buffer = Guarded();
         std::uint8_t length = 0;
         const auto r = Nm_Attrib(2, kData, &length, buffer.data());
         out = std::to_string(length) + " " + Filled(buffer);
         return r;
     },
     kCardOk, "1 10"},
    {"HaltB", "4039", "7F31329000",
     [](std::string& out) {
         auto buffer = Guarded();
         std::uint8_t length = 0;
         const auto r = Nm_HaltB(2, kData, &length, buffer.data());
         out = std::to_string(length) + " " + Filled(buffer);
         return r;
     },
     kCardOk, "3 7F3132"},
    // The card's own status word first, then its data, then the reader's status word.
    {"IcThrough", "4CA5", "63000A0B0C9000",
     [](std::string& out) {
         auto buffer = Guarded();
         std::uint16_t status = 0;
         std::uint8_t length = 0;
         const auto r = Nm_IcThrough(0, 0, 2, kData, &status, &length, buffer.data());
         out = text::StrPrintf("%04X %u ", status, length) + Filled(buffer);
         return r;
     },
     kCardOk, "6300 3 0A0B0C"},
    // A bit count of 12 carries two data bytes.
    {"IcBitThrough", "4DAB", "0CABCD6A82",
     [](std::string& out) {
         auto buffer = Guarded();
         std::uint8_t bits = 0;
         const auto r = Nm_IcBitThrough(0, 0, 0x26, 7, kData, &bits, buffer.data());
         out = std::to_string(bits) + " " + Filled(buffer);
         return r;
     },
     0x6A82, "12 ABCD"},
    {"RwSts", "4C8B", "12349000",
     [](std::string& out) {
         std::uint16_t status = 0;
         const auto r = Nm_RwSts(&status);
         out = text::StrPrintf("%04X", status);
         return r;
     },
     kCardOk, "1234"},
    {"HsRwInfoGet", "4CB3", "111111111111111122222222222222229000",
     [](std::string& out) {
         std::uint8_t a[8];
         std::uint8_t b[8];
         std::uint8_t c[8];
         std::memset(c, 0xEE, sizeof c);
         std::uint16_t d = 7;
         std::uint16_t e = 7;
         const auto r = Nm_HsRwInfoGet(a, b, c, &d, &e);
         out = Hex(a, 8) + " " + Hex(b, 8) + " " + Hex(c, 8) + text::StrPrintf(" %u %u", d, e);
         return r;
     },
     kCardOk, "1111111111111111 2222222222222222 0000000000000000 0 0"},
    // The self-check's value is a signed byte.
    {"HsRwSelfChk", "4CB5", "FE9000",
     [](std::string& out) {
         std::int16_t a = 0;
         std::int16_t b = 7;
         std::int16_t c = 7;
         const auto r = Nm_HsRwSelfChk(0, &a, &b, &c);
         out = text::StrPrintf("%d %d %d", a, b, c);
         return r;
     },
     kCardOk, "-2 0 0"},
    // The raw command: its reply length, and every byte after the head, status word included.
    {"Ic", "4D77", "01029000",
     [](std::string& out) {
         auto buffer = Guarded();
         const std::uint8_t frame[] = {0x00, 0x77, 0x00, 0x00};
         std::uint16_t length = 0;
         const auto r = Nm_Ic(0x4D, 4, frame, &length, buffer.data());
         out = std::to_string(length) + " " + Filled(buffer);
         return r;
     },
     kCardOk, "4 01029000"},
};

class ReplyParsingTest : public ReaderFixture, public ::testing::WithParamInterface<ParseCase> {};

TEST_P(ReplyParsingTest, OutputsAndResult) {
    const ParseCase& c = GetParam();
    ASSERT_EQ(sim->Command(std::string("canned ") + c.command + " " + c.body), "OK");
    std::string outputs;
    EXPECT_EQ(c.call(outputs), c.result);
    EXPECT_EQ(outputs, c.outputs);
    // The whole reply is what the library received.
    std::vector<std::uint8_t> received(4096);
    received.resize(RwIF_GetARcvData(received.data()));
    const std::size_t length = std::string(c.body).size() / 2;
    EXPECT_EQ(text::HexEncode(received), WithCheckByte(text::StrPrintf("00%04zX", length) + c.body));
}

INSTANTIATE_TEST_SUITE_P(Replies, ReplyParsingTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
