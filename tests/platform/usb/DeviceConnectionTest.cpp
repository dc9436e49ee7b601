// A reader's connection against a device that answers with bytes a test chooses: good, long, short and
// garbled answers, no answer, and the overlapped control.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "platform/usb/DeviceConnection.h"

namespace {

using usb::Bytes;
namespace Status = usb::Status;

// A device socket served by a thread: for each request it receives, `script` says what bytes go back
// (nothing: no answer yet) and whether the device then hangs up.
class ScriptedDevice {
  public:
    // Empty bytes mean no answer to that request; hangUp closes the connection after any bytes are
    // sent.
    struct Reply {
        Bytes bytes;
        bool hangUp = false;
    };
    using Script = std::function<Reply(const usb::Request&, int index)>;

    // Makes a fresh directory with a Unix stream socket in it and serves one client on a thread.
    // The script decides each reply.
    explicit ScriptedDevice(Script script) : script_(std::move(script)) {
        char dir[] = "/tmp/quilmar-usbdev-XXXXXX";
        folder_ = mkdtemp(dir);
        path_ = folder_ + "/reader0";
        listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path_.c_str());
        EXPECT_EQ(bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        // A backlog of 1: each device serves one connection.
        EXPECT_EQ(listen(listener_, 1), 0);
        thread_ = std::thread([this] { Serve(); });
    }
    ~ScriptedDevice() {
        // Shutting down the listener makes an accept that is still waiting return, so join can
        // finish. Each test declares the device before the connection, so the connection closes
        // first and ends Serve's recv loop.
        shutdown(listener_, SHUT_RDWR);
        thread_.join();
        close(listener_);
        unlink(path_.c_str());
        rmdir(folder_.c_str());
    }
    const std::string& Path() const { return path_; }

  private:
    void Serve() {
        const int fd = accept(listener_, nullptr, nullptr);
        if (fd < 0) {
            return;
        }
        // The parser keeps partial requests across recv calls. The inner loop answers every
        // complete request one recv brought in, numbering them from 0.
        usb::RequestParser parser;
        int index = 0;
        for (bool open = true; open;) {
            std::uint8_t buffer[512];
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            // The client closed or the read failed; either way serving ends.
            if (n <= 0) {
                break;
            }
            parser.Feed(buffer, static_cast<std::size_t>(n));
            while (open) {
                const auto request = parser.Next();
                if (!request) {
                    break;
                }
                const Reply reply = script_(*request, index++);
                if (!reply.bytes.empty()) {
                    // MSG_NOSIGNAL turns a send to a closed peer into an error instead of a
                    // SIGPIPE that would end the test process.
                    EXPECT_EQ(send(fd, reply.bytes.data(), reply.bytes.size(), MSG_NOSIGNAL),
                              static_cast<ssize_t>(reply.bytes.size()));
                }
                // A hang-up ends both loops and closes the client socket.
                open = !reply.hangUp;
            }
        }
        close(fd);
    }

    Script script_;
    std::string folder_;
    std::string path_;
    int listener_ = -1;
    std::thread thread_;
};

// Encodes a device answer: the status, then the output bytes, with their count as the length.
Bytes Answer(std::uint32_t status, const Bytes& out) {
    return usb::EncodeAnswer(status, out.data(), static_cast<std::uint32_t>(out.size()));
}

struct AnswerCase {
    const char* name;
    Bytes answer;  // what the device sends to a control with room for 4 bytes
    bool hangUp;
    std::uint32_t status;
    std::uint32_t outLen;
    bool stillOpen;
};

class DeviceConnectionAnswer : public ::testing::TestWithParam<AnswerCase> {};

// The control gets room for 4 bytes inside an 8-byte buffer. Bytes 4 to 7 must keep 0xEE, and
// outLen starts at 99 so the test sees it written.
TEST_P(DeviceConnectionAnswer, IsTakenByItsLengthAndNeverPastTheRoom) {
    const AnswerCase c = GetParam();
    ScriptedDevice device([&](const usb::Request&, int) {
        return ScriptedDevice::Reply{c.answer, c.hangUp};
    });
    usb::DeviceConnection connection;
    ASSERT_TRUE(connection.Open(device.Path()));
    // The room is 4 bytes; the bytes after it are a guard that must stay untouched.
    std::uint8_t out[8];
    std::memset(out, 0xEE, sizeof out);
    std::uint32_t outLen = 99;
    const std::uint8_t in[] = {0x10, 0x11};
    EXPECT_EQ(connection.Control(0x94562000, in, 2, out, 4, outLen, 1000), c.status);
    EXPECT_EQ(outLen, c.outLen);
    EXPECT_EQ(connection.IsOpen(), c.stillOpen);
    for (std::size_t i = 4; i < sizeof out; ++i) {
        EXPECT_EQ(out[i], 0xEE) << "byte " << i << " past the room was written";
    }
    // Once the connection has ended, a further Control fails with kDeviceGone.
    if (!c.stillOpen) {
        EXPECT_EQ(connection.Control(0x94562000, nullptr, 0, out, 4, outLen, 1000), Status::kDeviceGone);
    }
}

// Only the 8-byte head, status at 0 and length at 4, with no data; cases use it to claim a length
// the bytes do not carry.
Bytes Head(std::uint32_t status, std::uint32_t length) {
    Bytes b(8);
    usb::PutU32(&b[0], status);
    usb::PutU32(&b[4], length);
    return b;
}

// Five bytes in a 4-byte room end the connection with kInvalidData. A device error status passes
// through with 0 bytes and keeps it open. A head claiming 4 bytes followed by a hang-up gives
// kDeviceGone.
INSTANTIATE_TEST_SUITE_P(
    Answers, DeviceConnectionAnswer,
    ::testing::Values(AnswerCase{"Whole", Answer(0, {1, 2, 3, 4}), false, Status::kSuccess, 4, true},
                      AnswerCase{"Shorter", Answer(0, {1, 2}), false, Status::kSuccess, 2, true},
                      AnswerCase{"DeviceError", Answer(Status::kCrc, {}), false, Status::kCrc, 0, true},
                      AnswerCase{"LongerThanRoom", Answer(0, {1, 2, 3, 4, 5}), false, Status::kInvalidData, 0,
                                 false},
                      AnswerCase{"LengthGarbled", Head(0, 0xFFFFFFF0), false, Status::kInvalidData, 0, false},
                      AnswerCase{"StopsInsideData", Head(0, 4), true, Status::kDeviceGone, 0, false},
                      AnswerCase{"StopsInsideHead", Bytes{0, 0, 0}, true, Status::kDeviceGone, 0, false},
                      AnswerCase{"HangsUp", Bytes{}, true, Status::kDeviceGone, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DeviceConnection, NoAnswerInTimeEndsTheConnection) {
    // The device never answers, so the 100 timeout expires and the connection ends.
    ScriptedDevice device([](const usb::Request&, int) { return ScriptedDevice::Reply{}; });
    usb::DeviceConnection connection;
    ASSERT_TRUE(connection.Open(device.Path()));
    std::uint32_t outLen = 0;
    EXPECT_EQ(connection.Control(1, nullptr, 0, nullptr, 0, outLen, 100), Status::kTimeout);
    EXPECT_FALSE(connection.IsOpen());
}

TEST(DeviceConnection, OpenFailsWithoutADevice) {
    usb::DeviceConnection connection;
    EXPECT_FALSE(connection.Open("/nonexistent/reader"));
    std::uint32_t outLen = 0;
    // Control on a connection that never opened fails with kDeviceGone, here with the default
    // timeout.
    EXPECT_EQ(connection.Control(1, nullptr, 0, nullptr, 0, outLen), Status::kDeviceGone);
}

// The device holds the overlapped read until the next request, which it answers after it.
TEST(DeviceConnection, OverlappedAnswerComesBeforeTheNextControl) {
    // The Start is request 0 and gets no answer. The next control gets two answers back to back:
    // kAborted for the overlapped read, then success. The connection must take the first as the
    // overlapped result.
    ScriptedDevice device([](const usb::Request& r, int index) {
        if (index == 0) {
            EXPECT_EQ(r.code, 0x94562004u);
            EXPECT_EQ(r.outMax, 263u);
            return ScriptedDevice::Reply{};
        }
        Bytes both = Answer(Status::kAborted, {});
        const Bytes second = Answer(0, {});
        both.insert(both.end(), second.begin(), second.end());
        return ScriptedDevice::Reply{both};
    });
    usb::DeviceConnection connection;
    ASSERT_TRUE(connection.Open(device.Path()));
    const std::uint8_t in[4] = {};
    EXPECT_EQ(connection.Start(0x94562004, in, 4, 263), Status::kSuccess);
    // A second Start while one is pending is refused with kBusy.
    EXPECT_EQ(connection.Start(0x94562004, in, 4, 263), Status::kBusy);
    std::uint32_t status = 0;
    EXPECT_FALSE(connection.Poll(status));
    std::uint32_t outLen = 0;
    EXPECT_EQ(connection.Control(0x94562030, nullptr, 0, nullptr, 0, outLen), Status::kSuccess);
    // The control's read took in the overlapped answer, so Poll now has it and nothing stays
    // pending.
    ASSERT_TRUE(connection.Poll(status));
    EXPECT_EQ(status, Status::kAborted);
    EXPECT_FALSE(connection.Pending());
}

TEST(DeviceConnection, OverlappedAnswerIsCollectedByPolling) {
    ScriptedDevice device([](const usb::Request&, int) {
        return ScriptedDevice::Reply{Answer(0, {0, 0, 2})};
    });
    usb::DeviceConnection connection;
    ASSERT_TRUE(connection.Open(device.Path()));
    ASSERT_EQ(connection.Start(0x94562004, nullptr, 0, 263), Status::kSuccess);
    std::uint32_t status = 99;
    // Polls for up to 500 rounds of 5 ms; Completed then returns the answer's output bytes.
    for (int i = 0; i < 500 && !connection.Poll(status); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(status, Status::kSuccess);
    EXPECT_EQ(connection.Completed(), (Bytes{0, 0, 2}));
}

// An overlapped answer is taken in as it arrives and never waited for: one whose rest does not come stays
// out, and the next control finds it garbled at once instead of waiting for it.
TEST(DeviceConnection, APartOverlappedAnswerIsNeverWaitedFor) {
    struct Case {
        const char* name;
        Bytes part;  // what the device sends of the overlapped answer, then nothing
        std::uint32_t outMax;
        std::uint32_t status;  // what Poll says at once; 0: still out
    };
    const Bytes whole = Answer(0, {1, 2, 3, 4});
    // HeadCut stops at 5 of the 8 head bytes; DataCut stops one byte into the 4 data bytes. Both
    // stay pending. The last two cases are bad as soon as their heads arrive.
    const Case cases[] = {
        {"HeadCut", Bytes(whole.begin(), whole.begin() + 5), 263, 0},
        {"DataCut", Bytes(whole.begin(), whole.begin() + 9), 263, 0},
        {"LongerThanRoom", whole, 2, Status::kInvalidData},
        {"LengthGarbled", Head(0, 0xFFFFFFF0), 263, Status::kInvalidData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDevice device([&](const usb::Request&, int index) {
            return ScriptedDevice::Reply{index == 0 ? c.part : Bytes{}};
        });
        usb::DeviceConnection connection;
        ASSERT_TRUE(connection.Open(device.Path()));
        ASSERT_EQ(connection.Start(0x94562004, nullptr, 0, c.outMax), Status::kSuccess);
        // Gives the partial answer time to arrive before Poll.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::uint32_t status = 99;
        const auto start = std::chrono::steady_clock::now();
        const bool done = connection.Poll(status);
        // Poll must not wait for the missing rest.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
        EXPECT_EQ(done, c.status != 0);
        if (done) {
            EXPECT_EQ(status, c.status);
            EXPECT_FALSE(connection.IsOpen());
            continue;
        }
        std::uint32_t outLen = 0;
        // The next control finds the pending part garbled and fails at once, well before its 3000
        // timeout, as the second time check requires.
        EXPECT_EQ(connection.Control(0x94562030, nullptr, 0, nullptr, 0, outLen, 3000), Status::kInvalidData);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
        EXPECT_FALSE(connection.IsOpen());
    }
}

// A device that hung up without a word is seen without waiting; one that is only quiet is not.
TEST(DeviceConnection, CheckAliveSeesAHangUp) {
    ScriptedDevice device([](const usb::Request&, int index) {
        // Request 0 gets a success answer. Request 1, the Start, gets no answer and a hang-up.
        return ScriptedDevice::Reply{index == 0 ? Answer(0, {}) : Bytes{}, index == 1};
    });
    usb::DeviceConnection connection;
    ASSERT_TRUE(connection.Open(device.Path()));
    std::uint32_t outLen = 0;
    ASSERT_EQ(connection.Control(1, nullptr, 0, nullptr, 0, outLen, 1000), Status::kSuccess);
    // A quiet but connected device counts as alive.
    EXPECT_TRUE(connection.CheckAlive());
    ASSERT_EQ(connection.Start(2, nullptr, 0, 4), Status::kSuccess);
    bool alive = true;
    // Checks every 5 ms, up to 200 times, until the hang-up is seen; seeing it also closes the
    // connection.
    for (int i = 0; i < 200 && alive; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        alive = connection.CheckAlive();
    }
    EXPECT_FALSE(alive);
    EXPECT_FALSE(connection.IsOpen());
}

}  // namespace
