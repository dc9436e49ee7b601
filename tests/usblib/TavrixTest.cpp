// The USB reader access library loaded from the program folder, against simulated readers on sockets in a
// temporary USB device folder.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CardSimPeer.h"
#include "platform/text/Text.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/ListeningSocket.h"
#include "tests/support/OtherUser.h"
#include "tests/support/ProgramCopy.h"
#include "tests/support/SwapLoop.h"

namespace {

constexpr std::uint32_t kOk = 0;
constexpr std::uint32_t kBadSerial = 0xF0000001;
constexpr std::uint32_t kNoDevice = 0xF0000003;

// The reader's reset command and its reply (status word 9000), each with its check byte.
const std::vector<std::uint8_t> kResetFrame = {0x40, 0x00, 0x04, 0x00, 0x01, 0x00, 0x00, 0x45};
const std::vector<std::uint8_t> kResetReply = {0x00, 0x00, 0x02, 0x90, 0x00, 0x92};

bool WaitFor(const std::function<bool()>& condition, int ms = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

class TavrixTest : public ::testing::Test {
  protected:
    using SerialCall = std::uint32_t (*)(std::uint32_t);
    using IoCall = std::uint32_t (*)(std::uint32_t, std::uint8_t*, std::uint32_t, std::uint32_t*);
    using WriteCall = std::uint32_t (*)(std::uint32_t, const std::uint8_t*, std::uint32_t, std::uint32_t*);
    using DevicesCall = std::uint32_t (*)(std::uint32_t, std::uint32_t*, std::uint32_t*);
    using NumberCall = std::uint32_t (*)(std::uint32_t, std::uint32_t*);
    using VoidCall = std::uint32_t (*)();

    void SetUp() override {
        char dir[] = "/tmp/quilmar-usb-XXXXXX";
        usbDir = mkdtemp(dir);
        setenv("QUILMAR_USB_DIR", usbDir.c_str(), 1);
    }
    void TearDown() override {
        Unload();
        readers.clear();
        std::error_code ignored;
        std::filesystem::remove_all(usbDir, ignored);
    }

    CardSimPeer& AddReader(const std::string& name, std::uint32_t serial) {
        readers.push_back(std::make_unique<CardSimPeer>(1, 1.0, usbDir + "/" + name, serial));
        EXPECT_TRUE(readers.back()->Ready());
        return *readers.back();
    }

    template <typename F>
    F Fn(const char* name) {
        void* symbol = dlsym(library, name);
        EXPECT_NE(symbol, nullptr) << name;
        return reinterpret_cast<F>(symbol);
    }

    void Load() {
        const std::string path = BuildFolder("QUILMAR_PROGRAM_DIR", "Quilmar") + "/libTavrix.so";
        library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        getDevices = Fn<DevicesCall>("Usb_GetDevices");
        write = Fn<WriteCall>("Usb_Write");
        readAsync = Fn<SerialCall>("Usb_ReadAsync");
        readBufGet = Fn<IoCall>("Usb_ReadBufGet");
        readBufClear = Fn<SerialCall>("Usb_ReadBufClear");
        readCancel = Fn<SerialCall>("Usb_ReadCancel");
        read = Fn<IoCall>("Usb_Read");
    }
    void Unload() {
        if (library != nullptr) {
            dlclose(library);
            library = nullptr;
        }
    }

    std::vector<std::uint32_t> Devices(std::uint32_t* count = nullptr) {
        std::uint32_t n = 99;
        std::vector<std::uint32_t> list(2, 0xDEAD);
        EXPECT_EQ(getDevices(0, &n, list.data()), kOk);
        if (count != nullptr) {
            *count = n;
        }
        return list;
    }
    bool Listed(std::vector<std::uint32_t> expected) {
        return WaitFor([&] { return Devices() == expected; });
    }

    // The reader library's cycle: cancel, clear, write, start the read, collect the reply by polling.
    std::uint32_t Exchange(std::uint32_t serial, const std::vector<std::uint8_t>& frame,
                           std::vector<std::uint8_t>& reply, int timeoutMs = 3000) {
        readCancel(serial);
        readBufClear(serial);
        std::uint32_t written = 0;
        if (const std::uint32_t r =
                write(serial, frame.data(), static_cast<std::uint32_t>(frame.size()), &written);
            r != kOk) {
            return r;
        }
        EXPECT_EQ(written, frame.size());
        readAsync(serial);
        std::uint8_t buffer[4096];
        std::uint32_t r = kOk;
        std::uint32_t count = 0;
        WaitFor(
            [&] {
                r = readBufGet(serial, buffer, sizeof buffer, &count);
                return r != kOk || count > 0;
            },
            timeoutMs);
        reply.assign(buffer, buffer + count);
        return r;
    }

    std::string usbDir;
    std::vector<std::unique_ptr<CardSimPeer>> readers;
    void* library = nullptr;
    DevicesCall getDevices = nullptr;
    WriteCall write = nullptr;
    SerialCall readAsync = nullptr;
    IoCall readBufGet = nullptr;
    SerialCall readBufClear = nullptr;
    SerialCall readCancel = nullptr;
    IoCall read = nullptr;
};

TEST_F(TavrixTest, ReadersPresentAtLoadAreSlottedInFolderOrder) {
    AddReader("a", 0x20);
    AddReader("b", 0x10);
    Load();
    // Present readers are slotted before the load returns.
    std::uint32_t count = 0;
    EXPECT_EQ(Devices(&count), (std::vector<std::uint32_t>{0x20, 0x10}));
    EXPECT_EQ(count, 2u);
}

TEST_F(TavrixTest, ArrivalAndRemovalWhileLoaded) {
    Load();
    EXPECT_EQ(Devices(), (std::vector<std::uint32_t>{0, 0}));
    CardSimPeer& first = AddReader("r1", 0x1111);
    ASSERT_TRUE(Listed({0x1111, 0}));
    AddReader("r2", 0x2222);
    ASSERT_TRUE(Listed({0x1111, 0x2222}));

    // The first reader leaves: its slot frees, the second keeps its position.
    ASSERT_EQ(first.Command("usb unplug"), "OK");
    ASSERT_TRUE(Listed({0, 0x2222}));
    std::uint32_t count = 0;
    Devices(&count);
    EXPECT_EQ(count, 1u);
    std::vector<std::uint8_t> reply;
    EXPECT_EQ(Exchange(0x1111, kResetFrame, reply), kNoDevice);

    // Back again, it takes the first free slot.
    ASSERT_EQ(first.Command("usb plug"), "OK");
    ASSERT_TRUE(Listed({0x1111, 0x2222}));
    EXPECT_EQ(Exchange(0x1111, kResetFrame, reply), kOk);
    EXPECT_EQ(reply, kResetReply);
}

TEST_F(TavrixTest, AThirdReaderIsClosedAgain) {
    AddReader("a", 1);
    AddReader("b", 2);
    CardSimPeer& third = AddReader("c", 3);
    Load();
    EXPECT_EQ(Devices(), (std::vector<std::uint32_t>{1, 2}));
    std::vector<std::uint8_t> reply;
    EXPECT_EQ(Exchange(3, kResetFrame, reply), kBadSerial);
    EXPECT_TRUE(third.Frames().empty());
}

// A reader that never got a slot (the third) and is then pulled out leaves no entry behind: plugged in again
// once a slot is free, it is seen.
TEST_F(TavrixTest, ARemovedUnopenedReaderIsSeenWhenPluggedAgain) {
    CardSimPeer& first = AddReader("a", 1);
    AddReader("b", 2);
    CardSimPeer& third = AddReader("c", 3);
    Load();
    ASSERT_EQ(Devices(), (std::vector<std::uint32_t>{1, 2}));
    ASSERT_EQ(third.Command("usb unplug"), "OK");
    ASSERT_EQ(first.Command("usb unplug"), "OK");
    ASSERT_TRUE(Listed({0, 2}));
    ASSERT_EQ(third.Command("usb plug"), "OK");
    EXPECT_TRUE(Listed({3, 2}));
    std::vector<std::uint8_t> reply;
    EXPECT_EQ(Exchange(3, kResetFrame, reply), kOk);
}

// A reader whose bridge died is no longer listed; a bridge started again on the same socket brings it back.
TEST_F(TavrixTest, ADeadReaderLeavesItsSlotAndComesBackWithANewBridge) {
    CardSimPeer& sim = AddReader("a", 5);
    Load();
    ASSERT_EQ(Devices(), (std::vector<std::uint32_t>{5, 0}));
    ASSERT_EQ(kill(sim.Pid(), SIGKILL), 0);
    EXPECT_TRUE(Listed({0, 0}));
    AddReader("a", 5);
    EXPECT_TRUE(Listed({5, 0}));
    std::vector<std::uint8_t> reply;
    EXPECT_EQ(Exchange(5, kResetFrame, reply), kOk);
}

struct SerialQuery {
    std::uint32_t serial;
    std::uint32_t count;
    std::uint32_t result;
};

TEST_F(TavrixTest, GetDevicesForOneSerialNumber) {
    AddReader("a", 7);
    Load();
    const SerialQuery oneSlotFree[] = {{7, 1, kOk}, {8, 0, kOk}};
    for (const SerialQuery& q : oneSlotFree) {
        std::uint32_t count = 99;
        std::uint32_t list[2] = {};
        EXPECT_EQ(getDevices(q.serial, &count, list), q.result) << q.serial;
        EXPECT_EQ(count, q.count) << q.serial;
        EXPECT_EQ(list[0], q.serial);
    }
    AddReader("b", 9);
    ASSERT_TRUE(Listed({7, 9}));
    std::uint32_t count = 99;
    std::uint32_t list[2] = {};
    EXPECT_EQ(getDevices(8, &count, list), kBadSerial);
    EXPECT_EQ(count, 0u);
}

TEST_F(TavrixTest, ExchangeAndReadsThroughTheDriverControls) {
    CardSimPeer& sim = AddReader("a", 0xA1B2C3D4);
    Load();
    std::vector<std::uint8_t> reply;
    ASSERT_EQ(Exchange(0xA1B2C3D4, kResetFrame, reply), kOk);
    EXPECT_EQ(reply, kResetReply);
    EXPECT_EQ(sim.Frames(), std::vector<std::string>{text::HexEncode(kResetFrame)});

    // Numbers, reset and the blocking read.
    std::uint32_t number = 0;
    EXPECT_EQ(Fn<NumberCall>("Usb_GetNumber")(0xA1B2C3D4, &number), kOk);
    EXPECT_EQ(number, 0xA1B2C3D4u);
    EXPECT_EQ(Fn<NumberCall>("Usb_GetNumberLocal")(0xA1B2C3D4, &number), kOk);
    EXPECT_EQ(Fn<SerialCall>("Usb_ResetDevice")(0xA1B2C3D4), kOk);
    std::uint32_t written = 0;
    ASSERT_EQ(write(0xA1B2C3D4, kResetFrame.data(), 8, &written), kOk);
    std::uint8_t buffer[16];
    std::uint32_t count = 0;
    EXPECT_EQ(read(0xA1B2C3D4, buffer, sizeof buffer, &count), kOk);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + count), kResetReply);
}

TEST_F(TavrixTest, ReplyNotYetInGivesNothingAndNoError) {
    CardSimPeer& sim = AddReader("a", 5);
    Load();
    ASSERT_EQ(sim.Command("fault late 400").substr(0, 2), "OK");
    std::uint32_t written = 0;
    ASSERT_EQ(write(5, kResetFrame.data(), 8, &written), kOk);
    ASSERT_EQ(readAsync(5), kOk);
    std::uint8_t buffer[64];
    std::uint32_t count = 99;
    EXPECT_EQ(readBufGet(5, buffer, sizeof buffer, &count), kOk);
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(WaitFor([&] { return readBufGet(5, buffer, sizeof buffer, &count) == kOk && count > 0; }));
    EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + count), kResetReply);
}

TEST_F(TavrixTest, RefusedArguments) {
    AddReader("a", 5);
    Load();
    std::uint32_t n = 0;
    std::uint8_t buffer[8];
    EXPECT_EQ(write(5, kResetFrame.data(), 0, &n), kBadSerial);
    EXPECT_EQ(write(0, kResetFrame.data(), 8, &n), kBadSerial);
    EXPECT_EQ(readBufGet(5, buffer, 0, &n), kBadSerial);
    EXPECT_EQ(read(5, buffer, 0, &n), kBadSerial);
    // A serial number in no slot while a slot is free: no device.
    EXPECT_EQ(write(6, kResetFrame.data(), 8, &n), kNoDevice);
    EXPECT_EQ(readAsync(6), kNoDevice);
}

// A reader pulled out while its reply is awaited: the wait ends with a missing device, never hangs, and the
// slot is free.
TEST_F(TavrixTest, ReaderRemovedDuringATransfer) {
    CardSimPeer& sim = AddReader("a", 5);
    Load();
    ASSERT_EQ(sim.Command("fault late 3000").substr(0, 2), "OK");
    std::uint32_t written = 0;
    ASSERT_EQ(write(5, kResetFrame.data(), 8, &written), kOk);
    ASSERT_EQ(readAsync(5), kOk);
    ASSERT_EQ(sim.Command("usb unplug"), "OK");
    std::uint8_t buffer[64];
    std::uint32_t count = 0;
    std::uint32_t r = kOk;
    EXPECT_TRUE(WaitFor([&] { return (r = readBufGet(5, buffer, sizeof buffer, &count)) != kOk; }, 2000));
    EXPECT_EQ(r, kNoDevice);
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(Listed({0, 0}));
}

using Names = std::vector<std::string>;

// A write the device fails with an I/O error clears the stall of the write pipe (1) before it returns; any
// other failure of a write is returned as it stands.
TEST_F(TavrixTest, WriteFailureClearsTheWritePipeOnlyAfterAnIoError) {
    CardSimPeer& sim = AddReader("a", 5);
    Load();
    sim.UsbRequests();
    std::uint32_t written = 99;
    ASSERT_EQ(sim.Command("usb fail write 1117"), "OK");
    EXPECT_EQ(write(5, kResetFrame.data(), 8, &written), 0xF0000005u);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(sim.UsbRequests(), (Names{"write", "stall:1"}));
    EXPECT_TRUE(sim.Frames().empty());

    ASSERT_EQ(sim.Command("usb fail write 23"), "OK");
    EXPECT_EQ(write(5, kResetFrame.data(), 8, &written), 0xF0000004u);
    EXPECT_EQ(sim.UsbRequests(), Names{"write"});

    std::vector<std::uint8_t> reply;
    EXPECT_EQ(Exchange(5, kResetFrame, reply), kOk);
    EXPECT_EQ(reply, kResetReply);
}

// A read the device aborts is followed by the abort control; a read failing otherwise is not.
TEST_F(TavrixTest, AbortedReadIsFollowedByTheAbortControl) {
    CardSimPeer& sim = AddReader("a", 5);
    Load();
    sim.UsbRequests();
    std::uint8_t buffer[16];
    std::uint32_t count = 99;
    ASSERT_EQ(sim.Command("usb fail read 995"), "OK");
    EXPECT_EQ(read(5, buffer, sizeof buffer, &count), 0xF0000002u);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(sim.UsbRequests(), (Names{"read", "abort"}));

    ASSERT_EQ(sim.Command("usb fail read 1117"), "OK");
    EXPECT_EQ(read(5, buffer, sizeof buffer, &count), 0xF0000005u);
    EXPECT_EQ(sim.UsbRequests(), Names{"read"});
}

struct StatusCase {
    std::uint32_t status;  // the Windows error number the device answers
    std::uint32_t result;
};

// The device's error numbers as the exports report them: CRC, busy (no error), aborted, device I/O error,
// anything else.
TEST_F(TavrixTest, DeviceErrorsMapToTheLibrarysResults) {
    CardSimPeer& sim = AddReader("a", 5);
    Load();
    const StatusCase cases[] = {
        {23, 0xF0000004},   {170, kOk},       {995, 0xF0000002},
        {1117, 0xF0000005}, {31, 0xF0000006}, {5, 0xF0000006},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.status);
        ASSERT_EQ(sim.Command("usb fail clear " + std::to_string(c.status)), "OK");
        EXPECT_EQ(readBufClear(5), c.result);
        ASSERT_EQ(sim.Command("usb fail cancel " + std::to_string(c.status)), "OK");
        EXPECT_EQ(readCancel(5), c.result);
    }
}

// A reader whose bridge dies leaves its socket behind: the device answers "missing" at once.
TEST_F(TavrixTest, ReaderWhoseServerDiedIsMissing) {
    CardSimPeer& sim = AddReader("a", 5);
    Load();
    ASSERT_EQ(kill(sim.Pid(), SIGKILL), 0);
    std::vector<std::uint8_t> reply;
    EXPECT_TRUE(WaitFor([&] { return Exchange(5, kResetFrame, reply, 100) == kNoDevice; }));
}

// A device folder that the team shares (root:team 2770) with member B's reader in it (the card reader
// simulator, its socket given to B), and operator A's private folder (0700) with an agent's socket of A's; B
// keeps exchanging his reader socket with his link to A's socket while A's program has the library loaded:
// the library's watch sees the reader come and go and asks it for its number each time, but never connects
// to A's private socket.
TEST(TavrixTeamFolder, AMembersLinkSwappedForHisReaderReachesNoPrivateSocket) {
    if (!testuser::CanSwitch()) {
        GTEST_SKIP() << testuser::kCannotSwitch;
    }
    char dir[] = "/tmp/quilmar-usbteam-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string base = dir;
    const std::string folder = base + "/usb";
    const std::string home = base + "/homeA";
    ASSERT_EQ(chmod(base.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(folder.c_str(), 0), 0);
    ASSERT_EQ(chown(folder.c_str(), 0, testuser::kTeam), 0);
    ASSERT_EQ(chmod(folder.c_str(), 02770), 0);
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    ASSERT_EQ(chown(home.c_str(), testuser::kOperatorA, testuser::kTeam), 0);
    ListeningSocket agent(home + "/agent.sock", testuser::kOperatorA, testuser::kTeam, 0600);
    ASSERT_TRUE(agent.Ok());
    const std::string reader = folder + "/reader";
    CardSimPeer sim(1, 1.0, reader, 0x51A0B7C3);
    ASSERT_TRUE(sim.Ready());
    ASSERT_EQ(chown(reader.c_str(), testuser::kOperatorB, testuser::kTeam), 0);
    ASSERT_EQ(chmod(reader.c_str(), 0660), 0);
    const std::string link = folder + "/.agent";
    ASSERT_EQ(symlink((home + "/agent.sock").c_str(), link.c_str()), 0);
    ASSERT_EQ(lchown(link.c_str(), testuser::kOperatorB, testuser::kTeam), 0);
    // A's program loads the library where A may reach it, as the program folder of the team.
    const ProgramCopy programs({BuildFolder("QUILMAR_PROGRAM_DIR", "Quilmar") + "/libTavrix.so"});
    ASSERT_EQ(programs.Error(), "");
    const std::string library = programs.Path("libTavrix.so").string();
    sim.UsbRequests();
    {
        SwapLoop member(reader, link, testuser::kOperatorB, base);
        ForkedChild a([&]() -> int {
            if (!testuser::Become(testuser::kOperatorA, base) ||
                setenv("QUILMAR_USB_DIR", folder.c_str(), 1) != 0) {
                return 9;
            }
            void* loaded = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (loaded == nullptr) {
                return 8;
            }
            std::this_thread::sleep_for(std::chrono::seconds(3));
            dlclose(loaded);
            return 0;
        });
        EXPECT_EQ(a.Wait(30000), 0);
        EXPECT_TRUE(member.Stop()) << "the member never swapped the names";
    }
    agent.Stop();
    const Names asked = sim.UsbRequests();
    std::error_code ignored;
    std::filesystem::remove_all(base, ignored);
    EXPECT_EQ(agent.Connections(), 0) << "A's private socket was connected";
    EXPECT_NE(std::count(asked.begin(), asked.end(), "serial"), 0) << "B's reader was never asked";
}

TEST_F(TavrixTest, UnloadAndInitialiseAgain) {
    AddReader("a", 5);
    Load();
    const auto unload = Fn<VoidCall>("Usb_DllUnload");
    const auto init = Fn<SerialCall>("Usb_DllInit");
    ASSERT_EQ(Devices(), (std::vector<std::uint32_t>{5, 0}));
    EXPECT_EQ(unload(), kOk);
    EXPECT_EQ(Devices(), (std::vector<std::uint32_t>{0, 0}));
    std::vector<std::uint8_t> reply;
    EXPECT_EQ(Exchange(5, kResetFrame, reply), kNoDevice);
    EXPECT_EQ(init(1), kOk);
    EXPECT_EQ(Devices(), (std::vector<std::uint32_t>{5, 0}));
    EXPECT_EQ(Exchange(5, kResetFrame, reply), kOk);
}

TEST_F(TavrixTest, ExportsTheUsbFunctionsOnly) {
    Load();
    const std::string path = BuildFolder("QUILMAR_PROGRAM_DIR", "Quilmar") + "/libTavrix.so";
    const std::string command = "nm -D --defined-only '" + path + "' | awk '$2 ~ /^[TW]$/ {print $3}' | sort";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<std::string> names;
    char line[256];
    while (fgets(line, sizeof line, pipe) != nullptr) {
        names.emplace_back(text::Trim(line));
    }
    pclose(pipe);
    const std::vector<std::string> expected = {
        "Usb_DllInit",    "Usb_DllUnload",    "Usb_GetDevices",  "Usb_GetNumber",     "Usb_GetNumberLocal",
        "Usb_RWCleanUp",  "Usb_Read",         "Usb_ReadAsync",   "Usb_ReadBufCancel", "Usb_ReadBufClear",
        "Usb_ReadBufGet", "Usb_ReadBufStart", "Usb_ReadBufStop", "Usb_ReadCancel",    "Usb_ResetDevice",
        "Usb_SetTimeOut", "Usb_Write"};
    EXPECT_EQ(names, expected);
}

}  // namespace
