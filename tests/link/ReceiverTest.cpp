// The serial port layer and the frame receiver on a real pseudo-terminal (the test writes the terminal's
// side), and the frame log COMM.LOG.
#include "core/AppState.h"
#include "link/CommLog.h"
#include "link/Crc16.h"
#include "link/Ers.h"
#include "link/LinkFrame.h"
#include "link/LinkState.h"
#include "tests/support/TerminalImage.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A frame as the terminal sends it, with a free length (the check sum is always right unless spoilt later).
Bytes TerminalFrame(const std::string& word, const std::string& data, int length = 0) {
    // Builds the layout byte by byte: byte 0 is 0xFC, bytes 1–6 are the addresses, byte 7 is zero,
    // bytes 8–11 are the length in four digits, and the word starts at byte 12. The length counts
    // the whole frame. For example, ANSE with 12 data bytes gets the default 20 + 12 = 32 bytes.
    Bytes f = {0xFC, 'T', '0', '1', 'R', '0', '1', 0x00};
    if (length == 0) {
        length = static_cast<int>(20 + data.size());
    }
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04d", length);
    f.insert(f.end(), digits, digits + 4);
    f.insert(f.end(), word.begin(), word.end());
    f.insert(f.end(), data.begin(), data.end());
    // Pads with '_' up to the 0x7E byte, or cuts the body when an explicit length is shorter than
    // the word and data.
    f.resize(static_cast<std::size_t>(length - 4), '_');
    f.push_back(0x7E);
    f.push_back(0xFB);
    // The check sum covers length − 3 bytes from byte 1, so it runs from the addresses through
    // 0xFB. It is stored low byte first.
    const std::uint16_t crc = Crc16(length - 3, f.data() + 1);
    f.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    f.push_back(static_cast<std::uint8_t>(crc >> 8));
    return f;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& p : parts) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

class LinePty : public ::testing::Test {
  protected:
    static constexpr int kPort = 3;

    void SetUp() override {
        // A per-process folder keeps parallel runs apart, and remove_all clears what a crashed run
        // left.
        dir_ = fs::temp_directory_path() / ("recv-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "prog");
        setenv("QUILMAR_COM_DIR", dir_.c_str(), 1);
        char name[256] = {};
        ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
        // COM3 in that folder names the pseudo-terminal's slave side. The tests open port 3 and
        // act as the terminal through master_.
        fs::create_symlink(name, dir_ / "COM3");
        AppFolder = (dir_ / "prog").string() + "/";
        // The settings and link state are reset so that no value set by an earlier test carries
        // over.
        Settings = AppSettings{};
        CommLink = LinkState{};
    }
    void TearDown() override {
        // Runs even when a test failed before opening the port. Closing an unopened port just
        // returns 1.
        ERS_Close(kPort);
        close(master_);
        close(slave_);
        fs::remove_all(dir_);
    }
    void OpenLine() {
        ASSERT_EQ(ERS_Open(kPort, 4096, 4096), 0);
        // The 30 ms read timeout is what the timeout test checks as at least 25 ms.
        ASSERT_EQ(ERS_SetReadTimeout(kPort, 30), 0);
    }
    void TerminalSends(const Bytes& bytes) const {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    std::string Received() const {
        // Bytes 12–15 of a received frame are its word, as TerminalFrame lays it out.
        return std::string(reinterpret_cast<const char*>(CommLink.rxBuf.data()) + 12, 4);
    }

    fs::path dir_;
    int master_ = -1;
    int slave_ = -1;
};

TEST_F(LinePty, PortNumbersOutsideTheTableAndClosedPortsAnswerAtOnce) {
    char buf[4] = {};
    // Numbers 0, −1 and 257 are rejected by every call: the control calls return 1, and reads and
    // writes move 0 bytes.
    for (const int port : {0, -1, 257}) {
        EXPECT_EQ(ERS_CheckPort(port), 1);
        EXPECT_EQ(ERS_Open(port, 4096, 4096), 1);
        EXPECT_EQ(ERS_Close(port), 1);
        EXPECT_EQ(ERS_SetCommMode(port, kErsCableWord), 1);
        EXPECT_EQ(ERS_SetReadTimeout(port, 10), 1);
        EXPECT_EQ(ERS_SetWriteTimeout(port, 10), 1);
        EXPECT_EQ(ERS_Read(port, buf, 1), 0);
        EXPECT_EQ(ERS_Write(port, buf, 1), 0);
        EXPECT_EQ(ERS_Purge(port), 1);
    }
    EXPECT_EQ(ERS_Close(kPort), 1);
    EXPECT_EQ(ERS_Read(kPort, buf, 1), 0);
    // 256 passes the number check but has no COM256 in the folder, so the open fails with 3.
    EXPECT_EQ(ERS_Open(256, 4096, 4096), 3);  // a valid number whose device does not exist
    EXPECT_EQ(ERS_CheckPort(256), 1);
}

TEST_F(LinePty, OpenTwiceKeepsTheFirstAndAFailedOpenCanBeRetried) {
    // Port 4 fails before its link exists. The test then shows that a failed open leaves nothing
    // behind that would block a later open of the same number.
    EXPECT_EQ(ERS_Open(4, 4096, 4096), 3);
    fs::create_symlink(fs::read_symlink(dir_ / "COM3"), dir_ / "COM4");
    OpenLine();
    // A second open of an open port returns 2 and leaves the first one usable, as the calls that
    // follow show.
    EXPECT_EQ(ERS_Open(kPort, 4096, 4096), 2);
    EXPECT_EQ(ERS_CheckPort(kPort), 0);
    EXPECT_EQ(ERS_SetCommMode(kPort, 0), 0);  // a word of 0 changes nothing and is applied
    EXPECT_EQ(ERS_SetCommMode(kPort, kErsCableWord), 0);
    EXPECT_EQ(ERS_Close(kPort), 0);
    EXPECT_EQ(ERS_Close(kPort), 1);
    EXPECT_EQ(ERS_Open(4, 4096, 4096), 0);  // the same device, free again
    EXPECT_EQ(ERS_Close(4), 0);
}

TEST_F(LinePty, ReadTimesOutAndPurgeDropsWhatCameBefore) {
    OpenLine();
    char buf[8] = {};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ERS_Read(kPort, buf, 1), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(25));
    TerminalSends({'o', 'l', 'd'});
    // The pause lets "old" reach the slave side before Purge, so the next read returns only "new".
    usleep(20000);
    EXPECT_EQ(ERS_Purge(kPort), 0);
    TerminalSends({'n', 'e', 'w'});
    EXPECT_EQ(ERS_Read(kPort, buf, 8), 3);
    EXPECT_EQ(std::string(buf, 3), "new");
    EXPECT_EQ(ERS_Write(kPort, "ping", 4), 4);
}

struct ReceiveCase {
    const char* name;
    Bytes line;
    std::vector<std::string> frames;  // the words the successive calls return ("" for a call returning 0)
};

std::vector<ReceiveCase> ReceiveCases() {
    const Bytes end = TerminalFrame("END_", "");
    const Bytes anse = TerminalFrame("ANSE", std::string(12, '_'));
    Bytes badCrc = anse;
    // Flipping the last byte spoils the high check-sum byte.
    badCrc.back() ^= 0xFF;
    Bytes badEnd = anse;
    // size − 3 is the 0xFB end byte.
    badEnd[badEnd.size() - 3] = 0xFA;
    Bytes letters = anse;
    // Byte 9 is the second length digit.
    letters[9] = 'x';
    // Lengths 150 and 151 bound what is taken from above, and 12 is too short to hold a frame. The
    // partial case gives 20 of 32 bytes and then nothing, so the call returns 0 after the read
    // timeout.
    return {
        {"good_frame", anse, {"ANSE"}},
        {"noise_then_frame", Cat({{0x00, 0x41, 0x7E, 0xFB, 0x13}, anse}), {"ANSE"}},
        // END_ ends in 0xFC: inside the body it is data, after the frame the receiver hunts for the next one.
        {"end_frames_back_to_back", Cat({end, end}), {"END_", "END_"}},
        {"bad_check_sum_then_good", Cat({badCrc, anse}), {"", "ANSE"}},
        {"bad_end_byte_then_good", Cat({badEnd, anse}), {"", "ANSE"}},
        {"length_digits_not_digits", Cat({letters, anse}), {"ANSE"}},
        {"length_151_skipped", Cat({TerminalFrame("LGDA", "", 151), anse}), {"ANSE"}},
        {"length_150_taken", TerminalFrame("LGDA", "", 150), {"LGDA"}},
        {"length_12_skipped",
         Cat({{0xFC, 'R', '0', '1', 'T', '0', '1', 0, '0', '0', '1', '2'}, anse}),
         {"ANSE"}},
        {"partial_frame_dropped", Bytes(anse.begin(), anse.begin() + 20), {""}},
        {"nothing", {}, {""}},
    };
}

class ReceiverTest : public LinePty, public ::testing::WithParamInterface<ReceiveCase> {};

TEST_P(ReceiverTest, TakesGoodFramesOnly) {
    const ReceiveCase& c = GetParam();
    OpenLine();
    if (!c.line.empty()) {
        TerminalSends(c.line);
    }
    for (const std::string& word : c.frames) {
        // Each expected word takes one call in order, and "" expects a call that returns 0.
        const int got = RecvFrame(kPort);
        EXPECT_EQ(got, word.empty() ? 0 : 1) << word;
        if (got == 1) {
            EXPECT_EQ(Received(), word);
            // The receiver leaves a zero byte just past the frame.
            EXPECT_EQ(CommLink.rxBuf[static_cast<std::size_t>(CommLink.rxLen)], 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, ReceiverTest, ::testing::ValuesIn(ReceiveCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinePty, EndlessNoiseDoesNotHoldTheCaller) {
    OpenLine();
    // 2000 bytes of 0x55 contain no 0xFC start byte, so the first call gives up before reaching
    // the frame. Fewer than five calls in all must then get through the noise to the ANSE frame.
    TerminalSends(Cat({Bytes(2000, 0x55), TerminalFrame("ANSE", std::string(12, '_'))}));
    EXPECT_EQ(RecvFrame(kPort), 0);  // gave up after a bounded number of bytes
    int calls = 1;
    while (RecvFrame(kPort) == 0 && calls < 5) {
        ++calls;
    }
    EXPECT_LT(calls, 5);
    EXPECT_EQ(Received(), "ANSE");
}

TEST_F(LinePty, SendWaitsThePauseAfterDiscardingTheQueueAndLogsTheFrame) {
    OpenLine();
    Settings.Log = 1;
    CommLink.tickPauseMs = 20;
    CommLink.commMode = 1;
    TerminalSends(TerminalFrame("ANSE", std::string(12, '_')));
    usleep(20000);
    // PrepareSend discards the queued ANSE and sets the countdown to 40.
    PrepareSend(kPort, 40);
    EXPECT_EQ(CommLink.countdown, 40);
    EXPECT_EQ(RecvFrame(kPort), 0);  // the stale answer went with the purge
    CommLink.txLen = linkframe::BuildFrame(CommLink.txBuf, "END_", false, {}, {});
    // END_ with no data is 20 bytes long, 16 bytes plus the end byte, 0xFB and the check sum, and
    // all 20 are written.
    EXPECT_EQ(WriteFrame(kPort, CommLink.txBuf.data(), CommLink.txLen), 20);
    TerminalSends(TerminalFrame("ANSE", std::string(12, '_')));
    EXPECT_EQ(RecvFrame(kPort), 1);

    std::ifstream in(dir_ / "prog" / "COMM" / "COMM.LOG", std::ios::binary);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    // Two lines are expected: the sent END_ and the received ANSE.
    ASSERT_EQ(lines.size(), 2u);
    // "YYYY/MM/DD hh:mm:ss " then the CP932 direction and line marks, the hex column and CR LF.
    EXPECT_EQ(lines[0].substr(20, 7), "\x91\x97\x90\x4D L ");
    // The hex column runs from the word up to the 0x7E byte, 8 characters for END_. It is padded
    // with (142 − 20) × 2 = 244 blanks, so any frame of up to 142 bytes fills exactly 252
    // characters.
    EXPECT_EQ(lines[0].substr(27), "454E445F" + std::string((142 - 20) * 2, ' ') + "\r");  // 252 wide
    EXPECT_EQ(lines[1].substr(20, 7), "\x8E\xF3\x90\x4D L ");
}

TEST(CommLog, HexColumnIsFixedWidthAndTheAccessCodeIsMasked) {
    std::array<std::uint8_t, linkframe::kMaxSendLength> f{};
    const std::string id = "AB12345600019846";
    const int length = linkframe::BuildFrame(
        f, "LGDR", true, std::span(reinterpret_cast<const std::uint8_t*>(id.data()), id.size()), {});
    // The second flag changes the mark from L to R, as this prefix and the "送信 L " below show.
    const std::string body = CommLogBody(false, true, f.data(), length);
    ASSERT_EQ(body.rfind("送信 R ", 0), 0u);
    const std::string hex = body.substr(std::string("送信 R ").size());
    EXPECT_EQ(hex.size(), 252u);
    // The first twelve characters of the id appear in hex. Its last four bytes appear only as
    // eight asterisks, one "**" per byte.
    EXPECT_EQ(hex.find("39383436"), std::string::npos);  // "9846" never appears
    EXPECT_NE(hex.find("4142313233343536"
                       "30303031"
                       "********"),
              std::string::npos);

    Bytes big = TerminalFrame("LGDA", "", 150);
    // A 150-byte frame needs (150 − 16) × 2 = 268 characters, which is more than 252. The column
    // grows to fit the frame and is not cut.
    const std::string received = CommLogBody(true, false, big.data(), 150);
    EXPECT_EQ(received.size(), std::string("受信 L ").size() + 268);
}

// Each secret byte of a frame becomes "**" in its place and the rest of the line stays as it was: the PINs
// and passwords of the record a write sends or a read receives, found by the record's key. A record key
// inside any other frame is data, not a record.
TEST(CommLog, TheSecretsOfARecordAreMaskedInPlace) {
    const std::vector<std::string> records = SecretRecords();
    // Returns the first record whose first four characters equal the key, or "" if none does. The
    // ASSERT_FALSE below then stops that case.
    const auto record = [&](const std::string& key) {
        for (const std::string& r : records) {
            if (r.compare(0, 4, key) == 0) {
                return r;
            }
        }
        return std::string();
    };
    struct Case {
        const char* name;
        bool received;
        const char* word;
        std::string data;
        std::vector<std::pair<int, int>> masked;  // frame bytes: first, count
    };
    const Case cases[] = {
        {"line-change PIN sent", false, "XWCD", record("5000"), {{26, 8}}},
        {"unlock PIN sent", false, "XWCD", record("w000"), {{20, 8}}},
        {"hold-up number sent", false, "XWCD", record("l000"), {{104, 8}}},
        {"send-server password sent", false, "XWCD", record("7026"), {{108, 20}}},
        {"customer card PIN received", true, "XRCD", record("q000"), {{40, 8}}},
        {"patrol card PINs received", true, "XRCD", record("u000"), {{40, 8}, {80, 8}}},
        {"LAN password received", true, "XRCD", record("h007"), {{82, 16}}},
        {"card counts", true, "XRCD", record("p000"), {}},
        {"record key in a history page", true, "LGDA", record("5000").substr(0, 100), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.data.empty());
        Bytes frame;
        if (c.received) {
            // A received frame is built the way the terminal builds it. A sent frame goes through
            // BuildFrame with the record as its last argument.
            frame = TerminalFrame(c.word, c.data);
        } else {
            std::array<std::uint8_t, linkframe::kMaxSendLength> out{};
            const int length = linkframe::BuildFrame(
                out, c.word, false, {},
                std::span(reinterpret_cast<const std::uint8_t*>(c.data.data()), c.data.size()));
            frame.assign(out.begin(), out.begin() + length);
        }
        const int length = static_cast<int>(frame.size());
        std::string expected;
        // The expected hex runs from the word up to, but not including, 0x7E, 0xFB and the check
        // sum.
        for (int i = linkframe::kWordAt; i < length - 4; ++i) {
            char pair[3];
            std::snprintf(pair, sizeof pair, "%02X", frame[static_cast<std::size_t>(i)]);
            expected += pair;
        }
        for (const auto& [first, count] : c.masked) {
            // A masked byte at frame offset first sits at hex character 2 × (first − kWordAt).
            // With the word at byte 12, {26, 8} turns characters 28–43 into 16 asterisks.
            expected.replace(static_cast<std::size_t>(2 * (first - linkframe::kWordAt)),
                             static_cast<std::size_t>(2 * count), static_cast<std::size_t>(2 * count), '*');
        }
        // Blanks fill the column to a 142-byte frame. For example, the 100-byte history page makes
        // a 120-byte frame and gets 44 blanks.
        expected.append(static_cast<std::size_t>(142 - length) * 2, ' ');
        const std::string prefix = c.received ? "受信 L " : "送信 L ";
        EXPECT_EQ(CommLogBody(c.received, false, frame.data(), length), prefix + expected);
    }
}

TEST_F(LinePty, NoLogFolderWhileLoggingIsOff) {
    OpenLine();
    Settings.Log = 0;
    CommLink.txLen = linkframe::BuildFrame(CommLink.txBuf, "END_", false, {}, {});
    WriteFrame(kPort, CommLink.txBuf.data(), CommLink.txLen);
    // With logging off, a write must not even create the COMM folder.
    EXPECT_FALSE(fs::exists(dir_ / "prog" / "COMM"));
}

}  // namespace
