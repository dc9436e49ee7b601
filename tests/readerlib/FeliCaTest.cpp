// FeliCa response times, the polling table, and cards held to the simulated reader: polling, block read and
// the Type A request/select/halt.
#include <array>
#include <chrono>
#include <limits>

#include "ReaderFixture.h"
#include "readerlib/CommandTimeouts.h"
#include "readerlib/TCOM_PORT.h"
#include "readerlib/TFeliCa_DATA.h"

namespace {

using namespace quoril;
using Idm = std::array<std::uint8_t, 8>;

constexpr Idm kIdm = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
// One service (0x100B, low byte first), one block: block 0 of that service.
const std::vector<std::uint8_t> kOneBlock = {0x01, 0x0B, 0x10, 0x01, 0x80, 0x00};

TFeliCa_DATA TableWithCard(const Idm& idm, std::uint8_t pmmByte5) {
    TFeliCa_DATA table;
    std::array<std::uint8_t, 18> entry{};
    std::copy(idm.begin(), idm.end(), entry.begin());
    entry[8 + 5] = pmmByte5;
    table.Store(entry.data(), entry.size());
    return table;
}

struct TimeoutCase {
    const char* name;
    std::uint8_t command;
    std::uint8_t p2;
    std::vector<std::uint8_t> list;
    std::uint8_t pmm;  // PMm byte 5 of the card's entry in the table; 0: the card is not in the table
    std::int32_t timeout;
};

// One service, `blocks` blocks (numbers 0, 1, ...).
std::vector<std::uint8_t> Blocks(std::uint8_t blocks) {
    std::vector<std::uint8_t> list = {0x01, 0x0B, 0x10, blocks};
    for (std::uint8_t i = 0; i < blocks; ++i) {
        list.insert(list.end(), {0x80, i});
    }
    return list;
}

const TimeoutCase kTimeoutCases[] = {
    // PMm byte 5 = 0x4B: A 3, B 1, E 1; one block: trunc(0.302 * 6 * 4 + 1) = 8, doubled 16.
    {"PolledCardOneBlock", 0x06, 0, kOneBlock, 0x4B, 836},
    // Default PMm byte 5 = 0x9D: A 5, B 3, E 2: trunc(0.302 * 10 * 16 + 1) = 49, doubled 98.
    {"DefaultPmmOneBlock", 0x06, 0, kOneBlock, 0, 918},
    {"DefaultPmmOneBlockP2Is2", 0x06, 2, kOneBlock, 0, 1354},
    // Authentication adds its second part: n = 1 block + 1 service gives 136, the second part 58.
    {"AuthenticationBothParts", 0x10, 0, kOneBlock, 0, 194 + 120 + 700},
    // A list cut short before its block count counts as 6000 ms.
    {"ListTooShort", 0x06, 0, {0x01, 0x0B, 0x10}, 0, 6000 + 120 + 700},
    // Products just below a whole number: 0.302f * 500 + 1 = 151.99999..., truncated 151, doubled 302 (all in
    // single precision it rounds to 152 and gives 304).
    {"EdgeA3B7E0With62Blocks", 0x06, 0, Blocks(62), 0x3B, 302 + 120 + 700},
    // 0.302f * 1000 + 1 = 302.99998...: 302, doubled 604 (single precision: 303, 606).
    {"EdgeA7B7E0With124Blocks", 0x06, 0, Blocks(124), 0x3F, 604 + 120 + 700},
};

class FeliCaTimeoutTest : public ::testing::TestWithParam<TimeoutCase> {};

TEST_P(FeliCaTimeoutTest, WorkedExamples) {
    const TimeoutCase& c = GetParam();
    const TFeliCa_DATA table = c.pmm != 0 ? TableWithCard(kIdm, c.pmm) : TFeliCa_DATA();
    TCOM_PORT port;
    EXPECT_EQ(SetFeliCaTimeout(port, table, c.command, c.p2, kIdm, c.list), TPORT_BASE::kDefaultReplyTimeout);
    EXPECT_EQ(port.replyTimeout, c.timeout);
}

INSTANTIATE_TEST_SUITE_P(Examples, FeliCaTimeoutTest, ::testing::ValuesIn(kTimeoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FeliCaResponseTimeTest, UnknownCommandUsesTheLongestParameters) {
    EXPECT_EQ(FeliCaResponseTime(TFeliCa_DATA(), 0x20, kIdm, kOneBlock), 10206);
}

TEST(FeliCaPollingTableTest, DefaultPmmAndMatchingOnAllEightBytes) {
    const Idm withZeros = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01};
    const TFeliCa_DATA table = TableWithCard(withZeros, 0x4B);
    EXPECT_EQ(table.FindPmm(withZeros)[5], 0x4B);
    EXPECT_EQ(table.FindPmm(kIdm), TFeliCa_DATA::kDefaultPmm);
    const TFeliCa_DATA::Pmm expected = {0x01, 0x06, 0x4E, 0x4B, 0x9D, 0x9D, 0xD1, 0xFF};
    EXPECT_EQ(TFeliCa_DATA().FindPmm(kIdm), expected);
}

TEST(CommandTimeoutTest, CardTypeBAutoSearchAndIc) {
    TCOM_PORT port;
    const auto timeout = [&port](std::int32_t old) {
        EXPECT_GE(old, 0);
        return port.replyTimeout;
    };
    EXPECT_EQ(timeout(SetCommandTimeout(port, 20, 1)), 710);
    EXPECT_EQ(timeout(SetCommandTimeout(port, 200, 1)), 800);
    EXPECT_EQ(timeout(SetCommandTimeout(port, 21, 1)), 711);
    EXPECT_EQ(timeout(SetCommandTimeout(port, 21, 2)), 700);
    EXPECT_EQ(timeout(SetTypeBTimeout(port, 21, 2)), 700 + 10 * 5 + 1);
    const std::uint8_t noRepeat[4] = {0x00, 0x00, 0x00, 0x01};
    EXPECT_EQ(timeout(SetAutoSearchTimeout(port, 20, 0xFF, 0xFF, noRepeat)), 0);
    // c = 2, slot code 1 (factor 3), 7 + 5 search kinds: ((10 * 3) + 20 * 12) * 2 + 700.
    const std::uint8_t twice[4] = {0x00, 0x02, 0x00, 0x01};
    EXPECT_EQ(timeout(SetAutoSearchTimeout(port, 20, 0xFF, 0xFF, twice)), (30 + 240) * 2 + 700);
    // The largest card time-out and repeat count give a wait longer than any reply takes, not a wrapped one.
    const std::uint8_t mostRepeats[4] = {0xFF, 0xFF, 0x00, 0x04};
    EXPECT_EQ(timeout(SetAutoSearchTimeout(port, 0xFFFF, 0xFF, 0xFF, mostRepeats)),
              std::numeric_limits<std::int32_t>::max());
    // The fixed-time-out setting keeps the port's own for Nm_Ic.
    port.replyTimeout = 1234;
    port.fixedTimeout = 1;
    EXPECT_EQ(SetIcTimeout(port, 20), 1234);
    EXPECT_EQ(port.replyTimeout, 1234);
    port.fixedTimeout = 0;
    EXPECT_EQ(SetIcTimeout(port, 20), 1234);
    EXPECT_EQ(port.replyTimeout, 710);
}

TEST_F(ReaderFixture, CardTimeoutFollowsTheReaderOnlyOnSuccess) {
    ASSERT_EQ(sim->Command("canned 4CA7 6A00"), "OK");
    EXPECT_EQ(Nm_RwChgIcRcvTmo(200), 0x6A00u);
    EXPECT_EQ(CardTimeoutTable()[Port()], 20);
    ASSERT_EQ(sim->Command("canned 4CA7 9000"), "OK");
    EXPECT_EQ(Nm_RwChgIcRcvTmo(200), kCardOk);
    EXPECT_EQ(CardTimeoutTable()[Port()], 200);
    EXPECT_EQ(Nm_RwReset(), kCardOk);
    EXPECT_EQ(CardTimeoutTable()[Port()], 20);
}

// The card thread's FeliCa poll: wildcard polling, polling by system code, then the block with the serial.
TEST_F(ReaderFixture, PollingAndBlockReadOfAPlacedCard) {
    StartReader();
    ASSERT_EQ(sim->Command("felica 0102030405060708 0120220427674EFF 0003 12FC"), "OK");
    ASSERT_EQ(sim->Command("block 0102030405060708 100B 0 11223344556677889900AABBCCDDEEFF"), "OK");
    ASSERT_EQ(Nm_CardInfoSet(3, 5), kCardOk);

    std::array<std::uint8_t, 4096> reply{};
    ASSERT_EQ(Nm_Polling(0xFFFF, 0, reply.data()), kCardOk);
    EXPECT_EQ(reply[0], 0);
    EXPECT_EQ(reply[1], 1);
    EXPECT_TRUE(std::equal(kIdm.begin(), kIdm.end(), reply.begin() + 2));
    reply.fill(0);
    ASSERT_EQ(Nm_Polling(0x12FC, 0, reply.data()), kCardOk);
    EXPECT_EQ(reply[1], 1);
    EXPECT_EQ(text::HexEncode(std::span(reply).subspan(10, 8)), "0120220427674EFF");

    std::array<std::uint8_t, 4096> block{};
    std::uint16_t length = 0;
    ASSERT_EQ(FeliCa_ReadWithoutEncryption(0, reply.data() + 2, 6, kOneBlock.data(), &length, block.data()),
              kCardOk);
    EXPECT_EQ(length, 8 + 3 + 16);
    EXPECT_EQ(block[8], 0);   // status flag 1
    EXPECT_EQ(block[10], 1);  // blocks
    EXPECT_EQ(text::HexEncode(std::span(block).subspan(11, 16)), "11223344556677889900AABBCCDDEEFF");

    // A system code the card does not hold, then the card taken away: no card in the reply.
    ASSERT_EQ(Nm_Polling(0x8008, 0, reply.data()), kCardOk);
    EXPECT_EQ(reply[1], 0);
    ASSERT_EQ(sim->Command("remove"), "OK 1");
    ASSERT_EQ(Nm_Polling(0xFFFF, 0, reply.data()), kCardOk);
    EXPECT_EQ(reply[1], 0);
    EXPECT_EQ(sim->Command("refused"), "OK 0");
}

TEST_F(ReaderFixture, PollingWithTwoCardsFillsThePollingTable) {
    StartReader();
    ASSERT_EQ(sim->Command("felica 0102030405060708 0000000000FF0000"), "OK");
    ASSERT_EQ(sim->Command("felica 1112131415161718 00000000004B0000"), "OK");
    ASSERT_EQ(Nm_CardInfoSet(3, 5), kCardOk);
    std::array<std::uint8_t, 4096> reply{};
    ASSERT_EQ(Nm_Polling(0xFFFF, 1, reply.data()), kCardOk);
    EXPECT_EQ(reply[1], 2);
    const Idm second = {0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18};
    EXPECT_EQ(PollingTable()->FindPmm(kIdm)[5], 0xFF);
    EXPECT_EQ(PollingTable()->FindPmm(second)[5], 0x4B);
}

// A card search reply that reports cards puts their entries into the polling table too.
TEST_F(ReaderFixture, AutoSearchReplyFillsThePollingTable) {
    const std::string entry =
        "2122232425262728"
        "00000000007F0000"
        "0003";
    ASSERT_EQ(sim->Command("canned 4C8F 0801AABB" + entry + "9000"), "OK");
    const std::uint8_t record[4] = {0x00, 0x01, 0x00, 0x00};
    std::uint16_t length = 0;
    std::array<std::uint8_t, 4096> buffer{};
    EXPECT_EQ(Nm_AutoSearchCard(0x02, 0x01, 4, record, &length, buffer.data()), kCardOk);
    EXPECT_EQ(length, 4 + 18);
    const Idm found = {0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28};
    EXPECT_EQ(PollingTable()->FindPmm(found)[5], 0x7F);
}

// The reader's new line speed is followed by the port; asking for the same speed again changes nothing.
TEST_F(ReaderFixture, LineSpeedFollowsTheReader) {
    if (SerialLineOnly()) {
        GTEST_SKIP() << "a USB reader has no line speed";
    }
    EXPECT_EQ(Nm_ChgBps(0x01), kCardOk);
    EXPECT_EQ(sim->Frames(), std::vector<std::string>{WithCheckByte("40000400070100")});
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(RwIF_ChgBps(19200), kOk);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(400));
}

// The polled card's PMm sets the read's time-out: 0xFF in byte 5 allows 1440 ms, the default only 918 ms.
TEST_F(ReaderFixture, PolledPmmTimesTheBlockRead) {
    StartReader();
    ASSERT_EQ(sim->Command("felica 0102030405060708 0000000000FF0000"), "OK");
    ASSERT_EQ(sim->Command("block 0102030405060708 100B 0 00000000000000000000000000000000"), "OK");
    ASSERT_EQ(Nm_CardInfoSet(3, 5), kCardOk);
    std::array<std::uint8_t, 4096> buffer{};
    std::uint16_t length = 0;
    ASSERT_EQ(sim->Command("fault late 1150"), "OK 1");
    EXPECT_EQ(FeliCa_ReadWithoutEncryption(0, kIdm.data(), 6, kOneBlock.data(), &length, buffer.data()),
              kReplyTimeout);
    ASSERT_EQ(Nm_Polling(0xFFFF, 0, buffer.data()), kCardOk);
    ASSERT_EQ(sim->Command("fault late 1150"), "OK 1");
    EXPECT_EQ(FeliCa_ReadWithoutEncryption(0, kIdm.data(), 6, kOneBlock.data(), &length, buffer.data()),
              kCardOk);
}

TEST_F(ReaderFixture, FeliCaCommandWithoutReadableIdmSendsNothing) {
    std::uint16_t length = 0;
    std::array<std::uint8_t, 64> buffer{};
    EXPECT_EQ(FeliCa_ReadWithoutEncryption(0, nullptr, 6, kOneBlock.data(), &length, buffer.data()),
              kBadArgument);
    EXPECT_EQ(FeliCa_SetAuthKey(kIdm.data(), nullptr, kIdm.data()), kBadArgument);
    EXPECT_EQ(FeliCa_SetAuthKey(kIdm.data(), kIdm.data(), kIdm.data()), 0u);
    EXPECT_TRUE(sim->Frames().empty());
    EXPECT_EQ(Nm_CardInfoSet(3, 5), kCardOk);
}

struct TypeACase {
    const char* uid;
};

class TypeATest : public ReaderFixture, public ::testing::WithParamInterface<TypeACase> {};

TEST_P(TypeATest, RequestSelectHalt) {
    StartReader();
    ASSERT_EQ(sim->Command(std::string("typea ") + GetParam().uid), "OK");
    ASSERT_EQ(Nm_CardInfoSet(1, 0), kCardOk);
    ASSERT_EQ(Nm_IcReqest(0), kCardOk);
    std::uint16_t status = 0xFFFF;
    std::uint16_t length = 0;
    std::array<std::uint8_t, 4096> uid{};
    ASSERT_EQ(Nm_IcSelect(&status, &length, uid.data()), kCardOk);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(text::HexEncode(std::span(uid).first(length)), GetParam().uid);
    EXPECT_EQ(Nm_IcHalt(), kCardOk);
}

INSTANTIATE_TEST_SUITE_P(Uids, TypeATest,
                         ::testing::Values(TypeACase{"04A1B2C3"}, TypeACase{"04A1B2C3D4E5F6"},
                                           TypeACase{"04A1B2C3D4E5F6071829"}),
                         [](const auto& info) {
                             return "Uid" + std::to_string(std::string(info.param.uid).size() / 2);
                         });

TEST_F(ReaderFixture, SelectAnsweredWithStatusWordOnlySetsNothing) {
    ASSERT_EQ(sim->Command("canned 4D43 9000"), "OK");
    std::uint16_t status = 0x1234;
    std::uint16_t length = 0x5678;
    std::array<std::uint8_t, 16> uid{};
    EXPECT_EQ(Nm_IcSelect(&status, &length, uid.data()), kCardOk);
    EXPECT_EQ(status, 0x1234);
    EXPECT_EQ(length, 0x5678);
}

// A select reply with L = 3 holds a card status but no UID: the length given back is 0, never a wrapped
// count.
TEST_F(ReaderFixture, SelectReplyTooShortForAUidGivesLengthZero) {
    ASSERT_EQ(sim->Command("canned 4D43 009000"), "OK");
    std::uint16_t status = 0x1234;
    std::uint16_t length = 0x5678;
    std::array<std::uint8_t, 16> uid{};
    EXPECT_EQ(Nm_IcSelect(&status, &length, uid.data()), kCardOk);
    EXPECT_EQ(status, 0x0090);
    EXPECT_EQ(length, 0);
}

}  // namespace
