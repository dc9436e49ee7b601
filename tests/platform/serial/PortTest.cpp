// platform/serial on real pseudo-terminal pairs: the port under test opens the slave side through a COM name,
// the test plays the far end on the master side.
#include "TtyReadback.h"
#include "platform/serial/ParityMarkDecoder.h"
#include "platform/serial/Port.h"
#include "platform/serial/ScriptedModemLines.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A pty pair whose slave is reachable as $QUILMAR_COM_DIR/COM<n>.
class PtyFixture : public ::testing::Test {
  protected:
    // Each test process gets its own folder named after its process id, and the variable points
    // Port::ComPath at it, so COM3 resolves to the symlink that MakePty places there; master_ then
    // plays the far end of COM3.
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("serial-" + std::to_string(getpid()));
        fs::create_directories(dir_);
        setenv("QUILMAR_COM_DIR", dir_.c_str(), 1);
        master_ = MakePty(3);
    }
    // Closes every descriptor that MakePty recorded, slave handles included, before removing the
    // folder together with its symlinks.
    void TearDown() override {
        for (const int fd : fds_) {
            close(fd);
        }
        fs::remove_all(dir_);
    }

    // EXPECT_EQ is used rather than ASSERT_EQ because gtest's ASSERT macros can only return from
    // functions that return void, and this one returns the master descriptor.
    int MakePty(int com) {
        int master = -1;
        int slave = -1;
        char name[256] = {};
        // With null termios and winsize arguments, openpty leaves the pair in its default terminal
        // settings, so the port's own settings are what change it.
        EXPECT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
        // Our own slave handle stays open so the master never sees a hang-up between openings.
        fds_.push_back(master);
        fds_.push_back(slave);
        // dir_/COM<com> links to the slave's device name, so OpenCom(com) reaches the slave
        // through the link.
        fs::create_symlink(name, dir_ / ("COM" + std::to_string(com)));
        return master;
    }

    // A single write must take every byte; a short write fails the test at once instead of leaving
    // bytes unsent.
    void FarSends(const std::string& bytes) const {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Polls the master in 50 ms steps until count bytes arrive or 2 s pass, so a shortfall shows
    // up as a shorter string rather than a hung test.
    std::string FarReceives(std::size_t count) const {
        std::string got;
        const auto deadline = std::chrono::steady_clock::now() + 2s;
        while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 50) > 0) {
                char buf[256];
                // Each read is capped at the bytes still wanted, so anything beyond count stays
                // queued for the next call.
                const ssize_t n = read(master_, buf, std::min(sizeof buf, count - got.size()));
                if (n > 0) {
                    got.append(buf, static_cast<std::size_t>(n));
                }
            }
        }
        return got;
    }

    fs::path dir_;
    int master_ = -1;
    // Every descriptor that TearDown must close; a test that closes one itself removes it from
    // here.
    std::vector<int> fds_;
};

// With the variable set, COM4 becomes <folder>/COM4; unset or empty, the port falls back to
// zero-based system names, so COM7 becomes /dev/ttyS6. The fallback checks are only made when no
// /dev/COM<n> exists on the machine.
TEST(ComPath, ResolvesThroughTheFolderVariableElseTheSystemNames) {
    setenv("QUILMAR_COM_DIR", "/tmp/x", 1);
    EXPECT_EQ(serial::Port::ComPath(4), "/tmp/x/COM4");
    unsetenv("QUILMAR_COM_DIR");
    if (!fs::exists("/dev/COM7")) {
        EXPECT_EQ(serial::Port::ComPath(7), "/dev/ttyS6");
    }
    // An empty folder variable counts as unset, so COM1 falls back to /dev/ttyS0.
    setenv("QUILMAR_COM_DIR", "", 1);
    if (!fs::exists("/dev/COM1")) {
        EXPECT_EQ(serial::Port::ComPath(1), "/dev/ttyS0");
    }
}

TEST_F(PtyFixture, OpensExclusivelyAndAgainAfterClose) {
    serial::Port first;
    ASSERT_TRUE(first.OpenCom(3)) << first.LastError();
    serial::Port second;
    // While first holds the slave, a second open fails with EBUSY; once first closes, the same
    // Port object can open it.
    EXPECT_FALSE(second.OpenCom(3));
    EXPECT_EQ(second.LastError(), EBUSY);
    EXPECT_FALSE(first.Open(first.Path()));  // an open port is not opened twice
    EXPECT_TRUE(first.Close());
    EXPECT_TRUE(second.OpenCom(3)) << second.LastError();

    serial::Port missing;
    // No symlink was made for COM9, so the open fails with ENOENT, and Read on a port that never
    // opened returns -1.
    EXPECT_FALSE(missing.OpenCom(9));
    EXPECT_EQ(missing.LastError(), ENOENT);
    EXPECT_EQ(missing.Read(nullptr, 0), -1);
}

TEST_F(PtyFixture, CarriesBytesBothWaysUnchanged) {
    serial::Port port;
    ASSERT_TRUE(port.OpenCom(3));
    // The 1000 ms total is only a cap; the read asks for exactly 256 bytes and ends as soon as
    // they are there.
    port.SetTimeouts({.readInterval = 50, .readTotalConstant = 1000});
    // Every byte value, including the ones a cooked tty would act on (CR, LF, ^C, ^S, 0x7F, 0xFF).
    std::string all;
    for (int i = 0; i < 256; ++i) {
        all.push_back(static_cast<char>(i));
    }
    EXPECT_EQ(port.Write(all.data(), all.size()), 256);
    // Matching bytes on the master side show that the port turned off output processing; the read
    // back below shows the same for input.
    EXPECT_EQ(FarReceives(256), all);
    FarSends(all);
    std::string back(256, '\0');
    EXPECT_EQ(port.Read(back.data(), back.size()), 256);
    EXPECT_EQ(back, all);
}

// With the parity check on, the kernel doubles a real 0xFF and marks a bad byte as 0xFF 0x00 <byte>; the port
// hands on every byte unchanged and each bad one as a space.
TEST_F(PtyFixture, CarriesEveryByteWithTheParityCheckOn) {
    serial::Port port;
    ASSERT_TRUE(port.OpenCom(3));
    // The pty keeps no parity (see SettingsTest), so no byte is actually bad here and every byte
    // must come back unchanged, 0xFF included.
    ASSERT_TRUE(port.SetSettings({.baud = 38400, .parity = serial::Parity::Even, .parityCheck = true}));
    port.SetTimeouts({.readInterval = 50, .readTotalConstant = 1000});
    std::string all;
    for (int i = 0; i < 256; ++i) {
        all.push_back(static_cast<char>(i));
    }
    // Two more 0xFF at the end, so the stream closes on a run of doubled 0xFF that must each come
    // back as a single byte.
    all += "\xFF\xFF";
    FarSends(all);
    std::string back(all.size(), '\0');
    // The count is the decoded length; the kernel delivered more raw bytes because each 0xFF was
    // doubled.
    EXPECT_EQ(port.Read(back.data(), back.size()), static_cast<long>(all.size()));
    EXPECT_EQ(back, all);
}

// Decode rewrites the buffer in place and returns how many of its leading bytes are the output. A
// fresh decoder per case matters because the split cases need state carried from one Decode call
// to the next.
TEST(ParityMarkDecoder, TurnsMarksIntoBytesAlsoAcrossReads) {
    struct Case {
        const char* name;
        std::vector<std::string> reads;  // raw bytes as the kernel hands them, read by read
        std::string decoded;
    };
    const std::vector<Case> cases = {
        {"plain bytes", {"OK\r\n"}, "OK\r\n"},
        {"real 0xFF",
         {std::string("A\xFF\xFF"
                      "B")},
         "A\xFF"
         "B"},
        {"bad byte becomes a space", {std::string("O\xFF\x00\x4BK", 5)}, "O K"},
        {"bad 0x00 becomes a space", {std::string("\xFF\x00\x00Z", 4)}, " Z"},
        {"mark split after 0xFF", {std::string("O\xFF"), std::string("\x00\x4BK", 3)}, "O K"},
        {"mark split after 0x00", {std::string("O\xFF\x00", 3), std::string("\x4BK")}, "O K"},
        {"doubled 0xFF split", {std::string("\xFF"), std::string("\xFF")}, "\xFF"},
    };
    for (const Case& c : cases) {
        serial::ParityMarkDecoder decoder;
        std::string decoded;
        // raw is taken by value because Decode rewrites it, which leaves the table intact.
        for (std::string raw : c.reads) {
            // For example, "O\xFF\x00\x4BK" returns 3, and the buffer then starts with "O K".
            const std::size_t n = decoder.Decode(reinterpret_cast<std::uint8_t*>(raw.data()), raw.size());
            decoded += raw.substr(0, n);
        }
        EXPECT_EQ(decoded, c.decoded) << c.name;
    }
}

TEST_F(PtyFixture, ReadEndsOnTotalOrIntervalTimeout) {
    serial::Port port;
    ASSERT_TRUE(port.OpenCom(3));
    char buf[16];

    port.SetTimeouts({.readInterval = 100, .readTotalConstant = 100});
    auto start = std::chrono::steady_clock::now();
    // Nothing is sent, so the read returns 0 once the 100 ms total runs out; the 90 ms bound
    // leaves room for timer slack.
    EXPECT_EQ(port.Read(buf, 1), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 90ms);

    // Three bytes then silence: the interval ends the read long before the total.
    port.SetTimeouts({.readInterval = 50, .readTotalConstant = 5000});
    FarSends("abc");
    start = std::chrono::steady_clock::now();
    // The read ends after 50 ms of silence following "abc"; finishing in well under 4 s shows that
    // the interval, not the 5000 ms total, ended it.
    EXPECT_EQ(port.Read(buf, sizeof buf), 3);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);

    // No-wait read returns what is queued at once.
    port.SetTimeouts({.readInterval = serial::Timeouts::kNoWait});
    EXPECT_EQ(port.Read(buf, sizeof buf), 0);
    FarSends("xy");
    // The pause lets "xy" cross the pty before InQueue counts it.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(port.InQueue(), 2);
    EXPECT_EQ(port.Read(buf, sizeof buf), 2);
}

TEST_F(PtyFixture, PurgeDropsOnlyWhatCameBefore) {
    serial::Port port;
    ASSERT_TRUE(port.OpenCom(3));
    port.SetTimeouts({.readInterval = 50, .readTotalConstant = 500});
    FarSends("old bytes");
    // The pause lets "old bytes" reach the slave's input queue, so the purge has something to
    // drop.
    std::this_thread::sleep_for(20ms);
    // The first argument drops input only; "new" arrives after the purge and must survive whole.
    EXPECT_TRUE(port.Purge(true, false));
    EXPECT_EQ(port.InQueue(), 0);
    FarSends("new");
    char buf[16] = {};
    EXPECT_EQ(port.Read(buf, sizeof buf), 3);
    EXPECT_EQ(std::string(buf, 3), "new");
    EXPECT_EQ(port.OutQueue(), 0);
}

class SettingsTest : public PtyFixture, public ::testing::WithParamInterface<serial::LineSettings> {};

TEST_P(SettingsTest, KernelKeepsWhatWasSet) {
    serial::Port port;
    ASSERT_TRUE(port.OpenCom(3));
    const serial::LineSettings want = GetParam();
    ASSERT_TRUE(port.SetSettings(want)) << port.LastError();
    serial::LineSettings got;
    // Baud is preset to a value no case uses, so a GetSettings that never fills it in fails the
    // comparison.
    got.baud = 1;
    ASSERT_TRUE(port.GetSettings(got));
    // A pty forces 8 data bits without parity whatever it is given, so those two are not compared here.
    EXPECT_EQ(got.baud, want.baud);
    // Stop bits are compared only as one or not one, because the kernel offers two settings and
    // OneAndHalf ends up as two stop bits (see kKernelCases).
    EXPECT_EQ(got.stopBits == serial::StopBits::One, want.stopBits == serial::StopBits::One);
    EXPECT_EQ(got.ctsOutFlow, want.ctsOutFlow);
    EXPECT_EQ(got.dsrOutFlow, want.dsrOutFlow);
    EXPECT_EQ(got.xonXoffOut, want.xonXoffOut);
    EXPECT_EQ(got.parityCheck, want.parityCheck);
}

using serial::Parity;
using serial::StopBits;

// Appends one letter per Parity value, in enum order; for example, baud 110 with 7 data bits and
// Parity::Mark gives "110_7M". Every name must be unique, which is why the Odd cases differ in
// baud.
std::string SettingsName(const ::testing::TestParamInfo<serial::LineSettings>& info) {
    static constexpr const char* kParity = "NOEMS";
    return std::to_string(info.param.baud) + "_" + std::to_string(info.param.dataBits) +
           kParity[static_cast<int>(info.param.parity)];
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SettingsTest,
    ::testing::Values(serial::LineSettings{.baud = 9600},
                      serial::LineSettings{.baud = 38400,
                                           .parity = Parity::Even,
                                           .parityCheck = true,
                                           .ctsOutFlow = true,
                                           .dsrOutFlow = true},
                      // Rates without a kernel constant.
                      serial::LineSettings{.baud = 14400, .parity = Parity::Odd, .parityCheck = true},
                      serial::LineSettings{.baud = 56000, .parity = Parity::Odd, .parityCheck = true},
                      serial::LineSettings{.baud = 128000, .parity = Parity::Odd, .parityCheck = true},
                      serial::LineSettings{.baud = 256000, .parity = Parity::Odd, .parityCheck = true},
                      serial::LineSettings{.baud = 110,
                                           .dataBits = 7,
                                           .parity = Parity::Mark,
                                           .stopBits = StopBits::Two,
                                           .xonXoffOut = true,
                                           .xonXoffIn = true}),
    SettingsName);

// What the port hands the kernel, read back from the far side of the pty rather than through the port. Each
// case follows settings with every switch on, so a switch the port fails to clear shows.
struct KernelCase {
    const char* name;
    serial::LineSettings set;
    TtyLine want;
};

// Fills in what every case shares: the input speed equals the output speed, and the raw input, raw
// output and local flags are set, as the port sets them when it opens.
constexpr TtyLine Raw(TtyLine line) {
    line.inSpeed = line.speed;
    line.rawInput = line.rawOutput = line.localLine = true;
    return line;
}

// Mark parity shows as parity with odd and stick flags, and Space as parity with stick only.
// OneAndHalf maps to two stop bits, and rates without a kernel constant set arbitraryRate. A
// parity check also asks for parity marks, and an RTS handshake gives the same rtsCts flag as CTS
// output flow.
const KernelCase kKernelCases[] = {
    {"Plain9600", {.baud = 9600}, Raw({.speed = 9600})},
    {"Even38400CheckedCts",
     {.baud = 38400, .parity = Parity::Even, .parityCheck = true, .ctsOutFlow = true},
     Raw({.speed = 38400, .parity = true, .rtsCts = true, .parityCheck = true, .parityMarks = true})},
    {"Odd56000AnyRate",
     {.baud = 56000, .parity = Parity::Odd},
     Raw({.speed = 56000, .arbitraryRate = true, .parity = true, .parityOdd = true})},
    {"Mark110SevenBitsTwoStopsXon",
     {.baud = 110,
      .dataBits = 7,
      .parity = Parity::Mark,
      .stopBits = StopBits::Two,
      .xonXoffOut = true,
      .xonXoffIn = true},
     Raw({.speed = 110,
          .dataBits = 7,
          .parity = true,
          .parityOdd = true,
          .stickParity = true,
          .twoStopBits = true,
          .xonOut = true,
          .xonIn = true})},
    {"Space300FiveBitsOneAndHalf",
     {.baud = 300, .dataBits = 5, .parity = Parity::Space, .stopBits = StopBits::OneAndHalf},
     Raw({.speed = 300, .dataBits = 5, .parity = true, .stickParity = true, .twoStopBits = true})},
    {"SixBits256000RtsHandshakeXonOut",
     {.baud = 256000, .dataBits = 6, .rts = serial::LineControl::Handshake, .xonXoffOut = true},
     Raw({.speed = 256000, .arbitraryRate = true, .dataBits = 6, .rtsCts = true, .xonOut = true})},
};

class KernelSettingsTest : public PtyFixture, public ::testing::WithParamInterface<KernelCase> {};

TEST_P(KernelSettingsTest, FarSideReadsWhatThePortHanded) {
    // While the seam lives, ports opened in this test get the scripted lines, which record the
    // control flags the port handed over. The final comparison uses these flags because the pty
    // overrides data bits and parity.
    auto lines = std::make_shared<serial::ScriptedModemLines>();
    const serial::ScopedModemLinesFactory seam([lines](int, const std::string&) { return lines; });
    serial::Port port;
    ASSERT_TRUE(port.OpenCom(3));
    // Read before any settings, so only the raw flags the port sets on opening are checked.
    const auto opened = ReadTtyLine(master_, std::nullopt);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->rawInput && opened->rawOutput && opened->localLine) << Describe(*opened);

    // Turns every switch on first, so a case such as Plain9600 only matches if SetSettings clears
    // each one.
    ASSERT_TRUE(port.SetSettings({.baud = 57600,
                                  .dataBits = 5,
                                  .parity = Parity::Mark,
                                  .stopBits = StopBits::Two,
                                  .parityCheck = true,
                                  .ctsOutFlow = true,
                                  .xonXoffOut = true,
                                  .xonXoffIn = true}));
    ASSERT_TRUE(port.SetSettings(GetParam().set)) << port.LastError();
    EXPECT_EQ(ReadTtyLine(master_, lines->HandedControlFlags()), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(Lines, KernelSettingsTest, ::testing::ValuesIn(kKernelCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PtyFixture, RefusesSettingsTheDriverCannotTake) {
    serial::Port port;
    ASSERT_TRUE(port.OpenCom(3));
    // Four data bits and a zero baud are refused, and so is any setting on a port that was never
    // opened.
    EXPECT_FALSE(port.SetSettings({.dataBits = 4}));
    EXPECT_FALSE(port.SetSettings({.baud = 0}));
    serial::Port closed;
    EXPECT_FALSE(closed.SetSettings({}));
}

TEST_F(PtyFixture, PtyRefusesModemLinesHarmlessly) {
    serial::Port port;
    ASSERT_TRUE(port.OpenCom(3));
    // A pty rejects modem-line changes. The test checks that the port then reports no status and
    // no line errors, and still takes settings and moves bytes.
    port.SetDtr(false);  // refused by a pty; must not disturb the port
    EXPECT_EQ(port.ModemStatus(), 0u);
    EXPECT_EQ(port.TakeLineErrors(), 0u);
    EXPECT_TRUE(port.SetSettings({.baud = 38400}));
    FarSends("ok");
    char buf[4];
    port.SetTimeouts({.readInterval = 50, .readTotalConstant = 500});
    EXPECT_EQ(port.Read(buf, sizeof buf), 2);
}

TEST_F(PtyFixture, ScriptedLinesRecordPulsesAndInjectErrorsWhileBytesFlow) {
    auto lines = std::make_shared<serial::ScriptedModemLines>();
    const serial::ScopedModemLinesFactory seam([lines](int, const std::string&) { return lines; });
    serial::Port port;
    ASSERT_TRUE(port.OpenCom(3));

    lines->SetStatus(serial::kDsr | serial::kCts);
    EXPECT_EQ(port.ModemStatus(), serial::kDsr | serial::kCts);

    ASSERT_TRUE(port.SetSettings({.dtr = serial::LineControl::On}));
    EXPECT_TRUE(lines->IsOn(serial::ScriptedModemLines::Line::Dtr));
    port.SetDtr(false);
    std::this_thread::sleep_for(30ms);
    port.SetDtr(true);
    // DTR was off for at least the 30 ms sleep, so the recorded off pulse cannot be shorter.
    EXPECT_GE(lines->LastPulse(serial::ScriptedModemLines::Line::Dtr, false), 30ms);

    lines->InjectLineErrors(serial::kFramingError);
    EXPECT_EQ(port.TakeLineErrors(), serial::kFramingError);
    // Taking line errors clears them, so a second call finds none.
    EXPECT_EQ(port.TakeLineErrors(), 0u);

    EXPECT_EQ(port.Write("z", 1), 1);
    EXPECT_EQ(FarReceives(1), "z");
}

TEST_F(PtyFixture, ReadFailsWhenTheFarEndHangsUp) {
    serial::Port port;
    ASSERT_TRUE(port.OpenCom(3));
    port.SetTimeouts({.readInterval = 50, .readTotalConstant = 2000});
    close(master_);
    // Removed from fds_ so that TearDown does not close the number again after it may have been
    // reused.
    std::erase(fds_, master_);
    char buf[4];
    // After the hang-up, the read fails with -1 instead of returning 0 at the timeout.
    EXPECT_EQ(port.Read(buf, sizeof buf), -1);
}

}  // namespace
