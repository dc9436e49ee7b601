// The line settings and time-outs the serial layer gives a port, for each line the session opens, read back
// from the far side of a pseudo-terminal (character size and parity enable, which a pty drops, as the port
// handed them to the driver; DTR and RTS through the scripted modem lines).
#include "TtyReadback.h"
#include "core/AppState.h"
#include "db/TermList.h"
#include "link/CommSession.h"
#include "link/Ers.h"
#include "platform/serial/ScriptedModemLines.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Line = serial::ScriptedModemLines::Line;

namespace {

constexpr int kPort = 3;

class ErsLineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("ers-line-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        setenv("QUILMAR_COM_DIR", dir_.c_str(), 1);
        char name[256] = {};
        ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
        fs::create_symlink(name, dir_ / ("COM" + std::to_string(kPort)));
        AppFolder = dir_.string() + "/";
        Settings = AppSettings{};
        Settings.PortNo = kPort;
        CurrentTerminal.TERM_ID = "AB123456";
        CurrentTerminal.TENANTO_ID = "0001";
    }
    void TearDown() override {
        ERS_Close(kPort);
        close(master_);
        close(slave_);
        fs::remove_all(dir_);
    }

    std::optional<TtyLine> FarSide() const { return ReadTtyLine(master_, lines_->HandedControlFlags()); }

    // How long a one-byte read on the silent line takes; a read that would wait for ever is freed by a byte
    // after 5 s.
    std::chrono::milliseconds EmptyReadTime() const {
        const auto start = Clock::now();
        auto reading = std::async(std::launch::async, [] {
            std::uint8_t byte = 0;
            return ERS_Read(kPort, &byte, 1);
        });
        if (reading.wait_for(5s) != std::future_status::ready) {
            EXPECT_EQ(write(master_, "x", 1), 1);
        }
        EXPECT_EQ(reading.get(), 0);
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    }

    fs::path dir_;
    int master_ = -1;
    int slave_ = -1;
    std::shared_ptr<serial::ScriptedModemLines> lines_ = std::make_shared<serial::ScriptedModemLines>();
    serial::ScopedModemLinesFactory seam_{[this](int, const std::string&) { return lines_; }};
};

constexpr TtyLine Line8(std::uint32_t speed, bool parity, bool odd, bool flow) {
    TtyLine l;
    l.speed = l.inSpeed = speed;
    l.arbitraryRate = speed == 14400 || speed == 56000 || speed == 128000 || speed == 256000;
    l.parity = parity;
    l.parityOdd = odd;
    l.rtsCts = flow;
    // A real parity turns the check on, with a failing byte replaced (the kernel marks it for the reader).
    l.parityCheck = l.parityMarks = parity;
    l.rawInput = l.rawOutput = l.localLine = true;
    return l;
}

// Every port ERS_Open opens: 9600 baud, 8 data bits, no parity, one stop bit, DTR and RTS on, no flow control
// of any kind, raw bytes; reads and writes give up after 1000 ms.
TEST_F(ErsLineTest, OpenSetsItsOwnLine) {
    ASSERT_EQ(ERS_Open(kPort, 4096, 4096), 0);
    EXPECT_EQ(FarSide(), Line8(9600, false, false, false));
    EXPECT_TRUE(lines_->IsOn(Line::Dtr));
    EXPECT_TRUE(lines_->IsOn(Line::Rts));

    const auto emptyRead = EmptyReadTime();
    EXPECT_GE(emptyRead, 990ms);
    EXPECT_LT(emptyRead, 1700ms);

    // Nobody reads the far side: the write stops when the pty is full and its time-out has run out.
    const std::vector<std::uint8_t> block(1 << 20, 0x55);
    const auto start = Clock::now();
    auto writing = std::async(std::launch::async,
                              [&] { return ERS_Write(kPort, block.data(), static_cast<int>(block.size())); });
    const bool ended = writing.wait_for(4s) == std::future_status::ready;
    const auto took = Clock::now() - start;
    while (writing.wait_for(10ms) != std::future_status::ready) {
        std::uint8_t drain[4096];
        (void)!read(master_, drain, sizeof drain);
    }
    const int written = writing.get();
    EXPECT_TRUE(ended) << "the write never gave up";
    EXPECT_GT(written, 0);
    EXPECT_LT(written, static_cast<int>(block.size()));
    EXPECT_GE(took, 990ms);
}

struct SessionLineCase {
    const char* name;
    int commMode;  // 0 modem, 1 serial cable
    int bps;       // [COMBPS] Bps
    TtyLine want;
};

// The direct cable: 38400 baud, even parity, CTS flow. The modem: odd parity, CTS flow, at the rate of the
// Bps setting (1 to 9), 38400 for any other value.
const SessionLineCase kSessionLines[] = {
    {"Cable", 1, 3, Line8(38400, true, false, true)},
    {"ModemBps1", 0, 1, Line8(9600, true, true, true)},
    {"ModemBps2", 0, 2, Line8(14400, true, true, true)},
    {"ModemBps3", 0, 3, Line8(19200, true, true, true)},
    {"ModemBps4", 0, 4, Line8(38400, true, true, true)},
    {"ModemBps5", 0, 5, Line8(56000, true, true, true)},
    {"ModemBps6", 0, 6, Line8(57600, true, true, true)},
    {"ModemBps7", 0, 7, Line8(115200, true, true, true)},
    {"ModemBps8", 0, 8, Line8(128000, true, true, true)},
    {"ModemBps9", 0, 9, Line8(256000, true, true, true)},
    {"ModemBps0", 0, 0, Line8(38400, true, true, true)},
    {"ModemBps10", 0, 10, Line8(38400, true, true, true)},
};

class SessionLineTest : public ErsLineTest, public ::testing::WithParamInterface<SessionLineCase> {};

// The line as the session opens it, read back while the session holds it; reads wait 100 ms at most.
TEST_P(SessionLineTest, SessionOpensItsLineAsTheFormAsks) {
    const SessionLineCase& c = GetParam();
    Settings.CommMode = static_cast<std::int16_t>(c.commMode);
    Settings.PcMode = 0;
    Settings.Bps = static_cast<std::int16_t>(c.bps);
    {
        CommSession session;
        session.CommJob.Operation = kCommTimeSet;
        session.CommJob.DialNumber = "0312345678";
        session.InitSession();
        session.PrepareConnection();
        ASSERT_EQ(ERS_CheckPort(kPort), 0);
        EXPECT_EQ(FarSide(), c.want);
        EXPECT_TRUE(lines_->IsOn(Line::Dtr));
        EXPECT_TRUE(lines_->IsOn(Line::Rts));
        const auto emptyRead = EmptyReadTime();
        EXPECT_GE(emptyRead, 95ms);
        EXPECT_LT(emptyRead, 800ms);
    }
    EXPECT_EQ(ERS_CheckPort(kPort), 1);
}

INSTANTIATE_TEST_SUITE_P(Forms, SessionLineTest, ::testing::ValuesIn(kSessionLines),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
