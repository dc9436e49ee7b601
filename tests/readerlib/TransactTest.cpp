// The exchange and its re-send rules against a reader that misbehaves on cue, and the serial line's own
// signals (DSR, DTR, line errors) through the serial layer's scripted modem lines.
#include <chrono>
#include <future>
#include <regex>
#include <sstream>
#include <thread>

#include "ReaderFixture.h"
#include "platform/serial/LineSettings.h"
#include "platform/serial/ScriptedModemLines.h"

namespace {

using namespace quoril;
using namespace std::chrono_literals;

const std::string kCommand = WithCheckByte("40000400130305");  // Nm_CardInfoSet(3, 5)
const std::string kResend = "80000080";

struct FaultCase {
    const char* name;
    std::vector<std::string> faults;
    std::uint32_t result;
    std::vector<std::string> frames;
    // On USB a reply is whole as soon as more than its head is in; one cut inside its head never is, and the
    // wait runs into its time-out.
    bool usbTimesOut = false;
};

const FaultCase kFaultCases[] = {
    {"Clean", {}, kCardOk, {kCommand}},
    {"Status81Once", {"status 81"}, kCardOk, {kCommand, kCommand}},
    {"Status80Once", {"status 80"}, kCardOk, {kCommand, kCommand}},
    {"Status82Once", {"status 82"}, kCardOk, {kCommand, kCommand}},
    {"Status83Once", {"status 83"}, kCardOk, {kCommand, kCommand}},
    // Only 0x80 to 0x83 are asked again.
    {"Status7F", {"status 7F"}, 0x4445467F, {kCommand}},
    {"Status84", {"status 84"}, 0x44454684, {kCommand}},
    {"Status81Twice", {"status 81", "status 81"}, 0x44454681, {kCommand, kCommand}},
    {"StatusC0", {"status C0"}, 0x444546C0, {kCommand}},
    {"BadXorOnce", {"badxor"}, kCardOk, {kCommand, kResend}},
    {"BadXorTwice", {"badxor", "badxor"}, kBadCheckByte, {kCommand, kResend}},
    {"HeadCutShort", {"truncate 2"}, kCardOk, {kCommand, kResend}, true},
    {"RestCutShort", {"truncate 5"}, kCardOk, {kCommand, kResend}},
    {"Silence", {"silence"}, kReplyTimeout, {kCommand}},
    {"SplitByShortGap", {"split 3 10"}, kCardOk, {kCommand}},
    // A pause between head and rest is waited out within the reply time-out; one inside the rest is not.
    {"SplitAfterHeadWithinTimeout", {"split 3 300"}, kCardOk, {kCommand}},
    {"SplitByLongGap", {"split 5 200"}, kCardOk, {kCommand, kResend}},
    {"LateWithinTimeout", {"late 450"}, kCardOk, {kCommand}},
    {"LateBeyondTimeout", {"late 1000"}, kReplyTimeout, {kCommand}},
    {"StatusThenBadXor", {"status 81", "badxor"}, kCardOk, {kCommand, kCommand, kResend}},
    // The repeat after a resend request sends the resend request again, and the reader repeats its refusal.
    {"BadXorThenStatus", {"badxor", "status 81"}, 0x44454681, {kCommand, kResend, kResend}},
};

class ReplyFaultTest : public ReaderFixture, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ReplyFaultTest, ExchangesAndResult) {
    const FaultCase& c = GetParam();
    for (const std::string& fault : c.faults) {
        ASSERT_TRUE(sim->Command("fault " + fault).starts_with("OK")) << fault;
    }
    const bool timesOut = OnUsb() && c.usbTimesOut;
    EXPECT_EQ(Nm_CardInfoSet(3, 5), timesOut ? kReplyTimeout : c.result);
    EXPECT_EQ(sim->Frames(), timesOut ? std::vector<std::string>{kCommand} : c.frames);
    // Whatever was exchanged, the send buffer holds the command frame again.
    EXPECT_EQ(LastSent(), kCommand);
}

INSTANTIATE_TEST_SUITE_P(Faults, ReplyFaultTest, ::testing::ValuesIn(kFaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The simulator's own delays shrink with its scale; the library's time-outs do not.
class ScaledReaderTest : public ReaderFixture {
  protected:
    void SetUp() override {
        scale = 0.1;
        ReaderFixture::SetUp();
    }
};

TEST_F(ScaledReaderTest, LateReplyArrivesWithinTheTimeoutWhenScaled) {
    ASSERT_EQ(sim->Command("fault late 5000"), "OK 1");
    EXPECT_EQ(Nm_CardInfoSet(3, 5), kCardOk);
    ASSERT_EQ(sim->Command("fault split 5 5000"), "OK 1");
    EXPECT_EQ(Nm_CardInfoSet(3, 5), kCardOk);
    EXPECT_EQ(sim->Frames(), (std::vector<std::string>{kCommand, kCommand, kResend}));
}

// The milliseconds of the day at which the simulator logged the first frame of `direction` ("RX", "TX") whose
// hex begins with `prefix`, after the line `after`; -1 when there is none. Also gives the line it was on.
long LoggedAt(const std::string& log, const std::string& direction, const std::string& prefix,
              std::size_t& line) {
    static const std::regex kLine(R"(^\S+ (\d\d):(\d\d):(\d\d)\.(\d{3}) (RX|TX) ([0-9A-F]+))");
    std::istringstream in(log);
    std::size_t n = 0;
    for (std::string text; std::getline(in, text); ++n) {
        std::smatch m;
        if (n < line || !std::regex_search(text, m, kLine) || m[5] != direction ||
            !m[6].str().starts_with(prefix)) {
            continue;
        }
        line = n + 1;
        return ((std::stol(m[1]) * 60 + std::stol(m[2])) * 60 + std::stol(m[3])) * 1000 + std::stol(m[4]);
    }
    return -1;
}

// The resend request leaves the reader a pause after the spoilt reply before it asks again.
TEST_F(ReaderFixture, ResendRequestFollowsTheSpoiltReplyAfterAPause) {
    ASSERT_EQ(sim->Command("fault badxor"), "OK 1");
    EXPECT_EQ(Nm_CardInfoSet(3, 5), kCardOk);
    const std::string log = sim->Log();
    std::size_t line = 0;
    const long spoilt = LoggedAt(log, "TX", "000002", line);
    const long resend = LoggedAt(log, "RX", kResend, line);
    ASSERT_GE(spoilt, 0) << log;
    ASSERT_GE(resend, 0) << log;
    EXPECT_GE(resend - spoilt, 25) << log;
}

// Bytes the reader sends after a reply's check byte are never taken for the head of the next reply.
TEST_F(ReaderFixture, SurplusBytesNeverReachTheNextReply) {
    ASSERT_EQ(sim->Command("fault surplus 3"), "OK 1");
    EXPECT_EQ(Nm_CardInfoSet(3, 5), kCardOk);
    EXPECT_EQ(Nm_CardInfoSet(3, 5), kCardOk);
    EXPECT_EQ(sim->Frames(), (std::vector<std::string>{kCommand, kCommand}));
}

TEST_F(ReaderFixture, SimulatorLogsEveryFrameWithItsTime) {
    ASSERT_EQ(Nm_CardInfoSet(3, 5), kCardOk);
    const std::string log = sim->Log();
    EXPECT_TRUE(
        std::regex_search(log, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} RX )" + kCommand + " ok")))
        << log;
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(\d\d\.\d{3} TX 000002900092)"))) << log;
}

TEST_F(ReaderFixture, ReplyWithStatusWordOnlyGivesThatWord) {
    ASSERT_EQ(sim->Command("canned 4013 6A81"), "OK");
    EXPECT_EQ(Nm_CardInfoSet(3, 5), 0x6A81u);
}

// A length field larger than the receive buffer can hold is never read into it.
TEST_F(ReaderFixture, OversizedReplyIsRefusedAndAskedForAgain) {
    ASSERT_EQ(sim->Command("canned 4003 " + std::string(2 * 4093, 'A')), "OK");
    std::vector<std::uint8_t> buffer(kReplyDataMax, 0x55);
    EXPECT_EQ(Nm_RwInfoGet(buffer.data()), kBadCheckByte);
    EXPECT_EQ(sim->Frames(), (std::vector<std::string>{WithCheckByte("40000400030000"), kResend}));
    EXPECT_EQ(buffer, std::vector<std::uint8_t>(kReplyDataMax, 0x55));
}

// The largest reply the receive buffer takes fills a caller buffer of kReplyDataMax bytes and no more (the
// sanitizer guards the heap buffer's end).
TEST_F(ReaderFixture, LargestReplyStaysInsideTheCallersBuffer) {
    ASSERT_EQ(sim->Command("canned 4003 " + std::string(2 * 4090, 'C') + "9000"), "OK");
    std::vector<std::uint8_t> buffer(kReplyDataMax);
    EXPECT_EQ(Nm_RwInfoGet(buffer.data()), kCardOk);
    EXPECT_EQ(buffer[4089], 0xCC);
    EXPECT_EQ(buffer[4090], 0x00);
}

// The simulator checks what it receives: a wrong check byte or a frame cut short is refused and logged.
TEST_F(ReaderFixture, SimulatorRefusesBadFrames) {
    ASSERT_EQ(RwIF_ChgTmo(300), kOk);
    const auto badCheck = Bytes("4000040013030500");
    EXPECT_EQ(Nm_StdSnd(static_cast<std::uint32_t>(badCheck.size()), badCheck.data(), 0), kReplyTimeout);
    const auto cutShort = Bytes("4000080051000003");
    EXPECT_EQ(Nm_StdSnd(static_cast<std::uint32_t>(cutShort.size()), cutShort.data(), 4), kReplyTimeout);
    EXPECT_EQ(sim->Command("refused"), "OK 2");
    const std::string log = sim->Log();
    EXPECT_NE(log.find("RX 4000040013030500 bad check byte"), std::string::npos) << log;
    // On USB each write is one whole frame: a short one is refused as it comes.
    EXPECT_NE(log.find(OnUsb() ? "RX 40000800510000031A bad length" : "frame cut short"), std::string::npos)
        << log;
}

// With no reply deadline, RwIF_Stop from another thread still ends the wait; meanwhile the port refuses a
// second caller at once.
TEST_F(ReaderFixture, StopEndsAnEndlessWaitAndBusyPortRefusesAtOnce) {
    ASSERT_EQ(RwIF_ChgTmo(0), kOk);
    ASSERT_EQ(sim->Command("fault silence"), "OK 1");
    const auto frame = Bytes("40000400130305");
    auto waiting = std::async(std::launch::async, [&] { return Nm_StdSnd(7, frame.data(), 4); });
    EXPECT_EQ(waiting.wait_for(300ms), std::future_status::timeout);
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(Nm_RwReset(), kBusy);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 100ms);
    EXPECT_EQ(RwIF_Stop(), kOk);
    ASSERT_EQ(waiting.wait_for(2s), std::future_status::ready);
    EXPECT_EQ(waiting.get(), kStopped);
    EXPECT_EQ(sim->Frames(), std::vector<std::string>{kCommand});
    EXPECT_EQ(Nm_CardInfoSet(3, 5), kCardOk);
}

TEST_F(ReaderFixture, CommandsWithoutAnAnswerMapTheirTimeout) {
    EXPECT_EQ(Nm_SelfChk(0, 0), 0u);
    EXPECT_EQ(Nm_RwRestart(), kCardOk);
    // The raw sender's no-wait flag takes silence as success.
    const auto frame = Bytes("40000400F10000");
    EXPECT_EQ(Nm_StdSnd(7, frame.data(), 5), kOk);
}

// The serial line's signals, which a pseudo-terminal cannot carry, through the scripted modem lines.
class ScriptedLinesTest : public ReaderFixture {
  protected:
    void SetUp() override {
        lines = std::make_shared<serial::ScriptedModemLines>();
        factory = std::make_unique<serial::ScopedModemLinesFactory>(
            [this](int, const std::string&) -> std::shared_ptr<serial::ModemLines> { return lines; });
        ReaderFixture::SetUp();
    }
    void TearDown() override {
        ReaderFixture::TearDown();
        factory.reset();
    }

    std::shared_ptr<serial::ScriptedModemLines> lines;
    std::unique_ptr<serial::ScopedModemLinesFactory> factory;
};

TEST_F(ScriptedLinesTest, ReaderIsActiveWhileDsrIsOn) {
    EXPECT_EQ(RwIF_RwActiveChk(), 0);
    lines->SetStatus(serial::kDsr | serial::kCts);
    EXPECT_EQ(RwIF_RwActiveChk(), 1);
    std::uint32_t status = 0;
    EXPECT_EQ(RwIF_GetLineSts(&status), kOk);
    EXPECT_EQ(status, serial::kDsr | serial::kCts);
}

TEST_F(ScriptedLinesTest, HardwareResetPulsesDtr) {
    EXPECT_EQ(RwIF_RwReset(), kOk);
    EXPECT_FALSE(lines->IsOn(serial::ScriptedModemLines::Line::Dtr));
    const auto pulse = lines->LastPulse(serial::ScriptedModemLines::Line::Dtr, true);
    EXPECT_GE(pulse, 100ms);
    EXPECT_LT(pulse, 300ms);
    EXPECT_EQ(RwIF_SetLineSts(kSetRts), kOk);
    EXPECT_TRUE(lines->IsOn(serial::ScriptedModemLines::Line::Rts));
}

struct LineErrorCase {
    const char* name;
    std::uint32_t errors;
    std::uint32_t result;
};

class LineErrorTest : public ScriptedLinesTest, public ::testing::WithParamInterface<LineErrorCase> {};

// A line error during the reply wait is reported at once, ranked as the serial driver ranks them.
TEST_P(LineErrorTest, RawSenderReportsTheRankedError) {
    ASSERT_EQ(sim->Command("fault late 300"), "OK 1");
    std::thread inject([this] {
        std::this_thread::sleep_for(100ms);
        lines->InjectLineErrors(GetParam().errors);
    });
    const auto frame = Bytes("40000400130305");
    EXPECT_EQ(Nm_StdSnd(7, frame.data(), 4), GetParam().result);
    inject.join();
}

INSTANTIATE_TEST_SUITE_P(
    Errors, LineErrorTest,
    ::testing::Values(LineErrorCase{"Framing", serial::kFramingError, kLineFraming},
                      LineErrorCase{"BreakFirst", serial::kBreak | serial::kFramingError, kLineBreak},
                      LineErrorCase{"Overrun", serial::kOverrun | serial::kParityError, kLineOverrun},
                      LineErrorCase{"InputOverflow", serial::kRxOverflow, kLineInputOverflow},
                      LineErrorCase{"Parity", serial::kParityError, kLineParity}),
    [](const auto& info) { return std::string(info.param.name); });

// Through Transact the same error costs one resend request, after which the good reply counts.
TEST_F(ScriptedLinesTest, LineErrorLeadsToOneResendRequest) {
    ASSERT_EQ(sim->Command("fault late 300"), "OK 1");
    std::thread inject([this] {
        std::this_thread::sleep_for(100ms);
        lines->InjectLineErrors(serial::kFramingError);
    });
    EXPECT_EQ(Nm_CardInfoSet(3, 5), kCardOk);
    inject.join();
    EXPECT_EQ(sim->Frames(), (std::vector<std::string>{kCommand, kResend}));
}

}  // namespace
