// The line a COM reader port is opened with, and the speed it follows, read back from the test's own
// descriptor on the simulator's pseudo-terminal (character size and parity enable, which a pty drops, as the
// port handed them to the driver; DTR and RTS through the scripted modem lines).
#include <fcntl.h>
#include <unistd.h>

#include <optional>

#include "ReaderFixture.h"
#include "TtyReadback.h"
#include "platform/serial/ScriptedModemLines.h"

namespace {

using namespace quoril;
using Line = serial::ScriptedModemLines::Line;

bool AnyRate(std::uint32_t baud) {
    return baud == 14400 || baud == 28800 || baud == 56000 || baud == 76800 || baud == 128000;
}

// A raw line with no flow control of any kind; the rest as each case says.
TtyLine ComLine(std::uint32_t baud, int dataBits, char parity, bool twoStops) {
    TtyLine l;
    l.speed = l.inSpeed = baud;
    l.arbitraryRate = AnyRate(baud);
    l.dataBits = dataBits;
    l.parity = parity != 'N';
    l.parityOdd = parity == 'O' || parity == 'M';
    l.stickParity = parity == 'M' || parity == 'S';
    l.twoStopBits = twoStops;
    l.rawInput = l.rawOutput = l.localLine = true;
    return l;
}

// The library attached, the simulated reader on COM1 not yet opened, and the test's own descriptor on it.
class ComLineTest : public LibraryFixture {
  protected:
    void SetUp() override {
        factory_ = std::make_unique<serial::ScopedModemLinesFactory>(
            [this](int, const std::string&) -> std::shared_ptr<serial::ModemLines> { return lines_; });
        LibraryFixture::SetUp();
        sim_ = std::make_unique<CardSimPeer>(1);
        ASSERT_TRUE(sim_->Ready());
        // Opened before the library's port marks the device exclusive.
        tty_ = open((sim_->ComDir() + "/COM1").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(tty_, 0);
    }
    void TearDown() override {
        LibraryFixture::TearDown();
        if (tty_ >= 0) {
            close(tty_);
        }
        sim_.reset();
        factory_.reset();
    }

    std::optional<TtyLine> Read() const { return ReadTtyLine(tty_, lines_->HandedControlFlags()); }

    std::shared_ptr<serial::ScriptedModemLines> lines_ = std::make_shared<serial::ScriptedModemLines>();
    std::unique_ptr<serial::ScopedModemLinesFactory> factory_;
    std::unique_ptr<CardSimPeer> sim_;
    int tty_ = -1;
};

class ComOpenLineTest : public ComLineTest, public ::testing::WithParamInterface<std::uint32_t> {};

// RwIF_Open takes the rate and gives the reader's line: 8 data bits, even parity, one stop bit, no flow
// control, DTR on and RTS off.
TEST_P(ComOpenLineTest, OpensEightEvenOneAtTheRate) {
    ASSERT_EQ(RwIF_Open(1, GetParam(), 700), kOk);
    EXPECT_EQ(Read(), ComLine(GetParam(), 8, 'E', false));
    EXPECT_TRUE(lines_->IsOn(Line::Dtr));
    EXPECT_FALSE(lines_->IsOn(Line::Rts));
    EXPECT_FALSE(lines_->Changes().empty());
}

INSTANTIATE_TEST_SUITE_P(Rates, ComOpenLineTest, ::testing::Values(9600u, 19200u, 38400u, 14400u),
                         [](const auto& info) { return std::to_string(info.param); });

// The parity check is left as the port had it before the open.
TEST_F(ComLineTest, ParityCheckStaysAsThePortHadIt) {
    ASSERT_TRUE(SetTtyParityCheck(tty_));
    ASSERT_EQ(RwIF_Open(1, 9600, 700), kOk);
    TtyLine want = ComLine(9600, 8, 'E', false);
    want.parityCheck = want.parityMarks = true;
    EXPECT_EQ(Read(), want);
}

struct RsOpenCase {
    const char* name;
    std::uint32_t baud, byteSize, stopBits, parity, flowType;
    TtyLine want;
};

TtyLine WithFlow(TtyLine l, bool rtsCts, bool xon) {
    l.rtsCts = rtsCts;
    l.xonOut = l.xonIn = xon;
    return l;
}

// The system's codes: parity 0 none, 1 odd, 2 even, 3 mark, 4 space; stop bits 0 one, 1 one and a half,
// 2 two; flow 0 none, 1 XON/XOFF both ways, 2 CTS, 3 DSR (which Linux has not: nothing in the kernel's
// settings), any other none.
const RsOpenCase kRsOpenCases[] = {
    {"SevenOddTwoXon", 4800, 7, 2, 1, 1, WithFlow(ComLine(4800, 7, 'O', true), false, true)},
    {"EightNoneCts", 115200, 8, 0, 0, 2, WithFlow(ComLine(115200, 8, 'N', false), true, false)},
    {"MarkOneAndHalfDsr", 2400, 8, 1, 3, 3, ComLine(2400, 8, 'M', true)},
    {"FiveSpaceAnyRate", 128000, 5, 0, 4, 0, ComLine(128000, 5, 'S', false)},
    {"SixEvenUnknownFlow", 57600, 6, 0, 2, 9, ComLine(57600, 6, 'E', false)},
};

class RsOpenLineTest : public ComLineTest, public ::testing::WithParamInterface<RsOpenCase> {};

TEST_P(RsOpenLineTest, OpensWithTheGivenLine) {
    const RsOpenCase& c = GetParam();
    ASSERT_EQ(RwIF_RsOpen(1, c.baud, c.byteSize, c.stopBits, c.parity, c.flowType, 700), kOk);
    EXPECT_EQ(Read(), c.want);
    EXPECT_TRUE(lines_->IsOn(Line::Dtr));
    EXPECT_FALSE(lines_->IsOn(Line::Rts));
}

INSTANTIATE_TEST_SUITE_P(Codes, RsOpenLineTest, ::testing::ValuesIn(kRsOpenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// After the reader accepts a speed code the port follows it: 9600 x 2^n, or 14400 x 2^n with a high nibble;
// the rest of the line stays. A refused code leaves the speed, and RwIF_ChgBps sets any rate. The change
// starts from the settings the device reports, and a pty reports 8 data bits without parity whatever it was
// given: only what the kernel keeps is compared.
TEST_F(ComLineTest, SpeedFollowsTheAcceptedCode) {
    const auto Read = [this] { return ReadTtyLine(tty_, std::nullopt); };
    ASSERT_EQ(RwIF_Open(1, 9600, 700), kOk);
    const std::pair<std::uint32_t, std::uint32_t> codes[] = {
        {0x01, 19200}, {0x02, 38400}, {0x03, 76800}, {0x10, 14400},
        {0x11, 28800}, {0x12, 57600}, {0x00, 9600},
    };
    for (const auto& [code, baud] : codes) {
        SCOPED_TRACE(code);
        EXPECT_EQ(Nm_ChgBps(code), kCardOk);
        EXPECT_EQ(Read(), ComLine(baud, 8, 'N', false));
    }
    EXPECT_EQ(RwIF_ChgBps(56000), kOk);
    EXPECT_EQ(Read(), ComLine(56000, 8, 'N', false));
    ASSERT_EQ(sim_->Command("canned 4007 6A81"), "OK");
    EXPECT_EQ(Nm_ChgBps(0x02), 0x6A81u);
    EXPECT_EQ(Read(), ComLine(56000, 8, 'N', false));
}

}  // namespace
