// Port 101: the reader library's USB transport through the USB reader access library, against simulated
// readers in a private USB device folder, and the one-reader rule between processes.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include "ReaderFixture.h"
#include "platform/os/FileLock.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/OtherUser.h"
#include "tests/support/ProgramCopy.h"

extern char** environ;

namespace {

using namespace quoril;
using std::chrono::milliseconds;

constexpr const char* kPeerName = "test_readerlib_usb_peer";

// Another program holding the reader library: it opens port 101 at start and reports the result. With
// `runtimeFolder`, it runs with a runtime folder of its own, as the program of another login does.
class OtherProcess {
  public:
    explicit OtherProcess(const std::string& runtimeFolder = "") {
        int in[2];
        int out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        std::string program = BuildFolder("QUILMAR_TESTS_DIR", "tests") + "/" + kPeerName;
        std::string folder = BuildFolder("QUILMAR_PROGRAM_DIR", "Quilmar");
        char* argv[] = {program.data(), folder.data(), nullptr};
        std::vector<std::string> environment;
        for (char** e = environ; *e != nullptr; ++e) {
            if (runtimeFolder.empty() || std::string_view(*e).rfind("XDG_RUNTIME_DIR=", 0) != 0) {
                environment.emplace_back(*e);
            }
        }
        if (!runtimeFolder.empty()) {
            environment.push_back("XDG_RUNTIME_DIR=" + runtimeFolder);
        }
        std::vector<char*> envp;
        for (std::string& e : environment) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        toPeer_ = in[1];
        fromPeer_ = out[0];
    }
    // The program of another user (testuser::Become, with a runtime folder of its own under `base`), started
    // from `programs`, a folder that user may enter, with the reader library beside it.
    OtherProcess(uid_t user, const std::string& base, const std::string& programs) {
        int in[2];
        int out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
            return;
        }
        std::string program = programs + "/" + kPeerName;
        std::string folder = programs;
        pid_ = fork();
        if (pid_ == 0) {
            if (testuser::Become(user, base) && dup2(in[0], STDIN_FILENO) >= 0 &&
                dup2(out[1], STDOUT_FILENO) >= 0) {
                char* argv[] = {program.data(), folder.data(), nullptr};
                execv(program.c_str(), argv);
            }
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        toPeer_ = in[1];
        fromPeer_ = out[0];
    }
    ~OtherProcess() {
        close(toPeer_);
        if (pid_ > 0) {
            waitpid(pid_, nullptr, 0);
        }
        close(fromPeer_);
    }
    OtherProcess(const OtherProcess&) = delete;
    OtherProcess& operator=(const OtherProcess&) = delete;

    std::string Line() {
        std::string line;
        char c;
        pollfd p{fromPeer_, POLLIN, 0};
        while (poll(&p, 1, 20000) > 0 && read(fromPeer_, &c, 1) == 1 && c != '\n') {
            line += c;
        }
        return line;
    }
    std::string Say(const std::string& command) {
        const std::string text = command + "\n";
        EXPECT_EQ(write(toPeer_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        return Line();
    }
    void Kill() {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
    int toPeer_ = -1;
    int fromPeer_ = -1;
};

class UsbTransport : public LibraryFixture {
  protected:
    CardSimPeer& AddReader(const std::string& name, std::uint32_t serial) {
        readers.push_back(std::make_unique<CardSimPeer>(1, 1.0, folders.Socket(name), serial));
        EXPECT_TRUE(readers.back()->Ready());
        return *readers.back();
    }
    void TearDown() override {
        LibraryFixture::TearDown();
        readers.clear();
    }
    std::uint32_t OpenSerial() {
        std::uint32_t serial = 0;
        EXPECT_EQ(RwIF_UsbGetSerial(&serial), kOk);
        return serial;
    }

    UsbFolders folders;
    std::vector<std::unique_ptr<CardSimPeer>> readers;
};

TEST_F(UsbTransport, OpensTheLowestSerialAndFindsTheOtherWhenTheFirstIsGone) {
    AddReader("a", 0x30);
    CardSimPeer& low = AddReader("b", 0x20);
    ASSERT_EQ(RwIF_Open(101, 0, 5000), kOk);
    EXPECT_EQ(OpenSerial(), 0x20u);
    EXPECT_EQ(RwIF_RwActiveChk(), 1);
    EXPECT_EQ(Nm_RwReset(), kCardOk);
    EXPECT_EQ(RwIF_Close2(), kOk);

    ASSERT_EQ(readers[0]->Command("usb unplug"), "OK");
    ASSERT_EQ(RwIF_Open(101, 0, 5000), kOk);
    EXPECT_EQ(OpenSerial(), 0x20u);
    EXPECT_EQ(Nm_RwReset(), kCardOk);
    EXPECT_FALSE(low.Frames().empty());
}

TEST_F(UsbTransport, RequestedSerialMustBeListed) {
    AddReader("a", 0x30);
    EXPECT_EQ(RwIF_Open(101, 0x31, 5000), kUsbReaderMissing);
    EXPECT_EQ(RwIF_Chk_PortOpen(101), 0);
    EXPECT_EQ(Nm_RwReset(), kNotOpen);
    // Nothing stays claimed: the listed one opens.
    EXPECT_EQ(RwIF_Open(101, 0x30, 5000), kOk);
    EXPECT_EQ(OpenSerial(), 0x30u);
}

TEST_F(UsbTransport, NoReaderAfterThreeSeconds) {
    EXPECT_EQ(RwIF_Open(101, 0, 5000), kNoUsbReader);
    EXPECT_EQ(RwIF_Chk_PortOpen(101), 0);
}

using Names = std::vector<std::string>;

// Every send first cancels the pending read and clears the driver's buffer, then writes and starts the read
// whose data the reply wait fetches.
TEST_F(UsbTransport, EachSendCancelsAndClearsBeforeItWrites) {
    CardSimPeer& sim = AddReader("a", 0x30);
    ASSERT_EQ(RwIF_Open(101, 0, 5000), kOk);
    sim.UsbRequests();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Nm_RwReset(), kCardOk);
        EXPECT_EQ(sim.UsbRequests(), (Names{"cancel", "clear", "write", "read", "fetch"}));
    }
}

// A write the reader fails ends the exchange at once with the USB write code (after the USB library's own
// clear of the stall for an I/O error); a failed fetch of the reply with the USB read code. Neither is asked
// for again, and the next command goes through.
TEST_F(UsbTransport, FailedTransfersEndWithTheirUsbCodes) {
    CardSimPeer& sim = AddReader("a", 0x30);
    ASSERT_EQ(RwIF_Open(101, 0, 5000), kOk);
    sim.UsbRequests();
    ASSERT_EQ(sim.Command("usb fail write 1117"), "OK");
    EXPECT_EQ(Nm_CardInfoSet(3, 5), 0x49460205u);
    EXPECT_EQ(sim.UsbRequests(), (Names{"cancel", "clear", "write", "stall:1"}));
    EXPECT_TRUE(sim.Frames().empty());

    ASSERT_EQ(sim.Command("usb fail fetch 23"), "OK");
    EXPECT_EQ(Nm_CardInfoSet(3, 5), 0x49460304u);
    EXPECT_EQ(sim.UsbRequests(), (Names{"cancel", "clear", "write", "read", "fetch"}));
    EXPECT_EQ(sim.Frames(), std::vector<std::string>{WithCheckByte("40000400130305")});

    EXPECT_EQ(Nm_CardInfoSet(3, 5), kCardOk);
}

TEST_F(UsbTransport, SurplusBytesAreCutAndTheReadersBufferCleared) {
    CardSimPeer& sim = AddReader("a", 0x30);
    ASSERT_EQ(RwIF_Open(101, 0, 5000), kOk);
    sim.UsbRequests();
    ASSERT_EQ(sim.Command("fault surplus 3").substr(0, 2), "OK");
    EXPECT_EQ(Nm_RwReset(), kCardOk);
    // Taken whole at once: no resend request, and the reader's buffer is cleared of the rest.
    EXPECT_EQ(sim.Frames(), std::vector<std::string>{WithCheckByte("40000400010000")});
    EXPECT_EQ(sim.UsbRequests(), (Names{"cancel", "clear", "write", "read", "fetch", "cancel", "clear"}));
    std::vector<std::uint8_t> received(4096);
    received.resize(RwIF_GetARcvData(received.data()));
    EXPECT_EQ(text::HexEncode(received), WithCheckByte("0000029000"));
    // The next exchange sees its own reply only.
    EXPECT_EQ(Nm_CarrierCtl(1), kCardOk);
    received.resize(4096);
    received.resize(RwIF_GetHRcvData(received.data()));
    EXPECT_EQ(text::HexEncode(received), WithCheckByte("0000029000"));
}

TEST_F(UsbTransport, StopEndsAReplyWait) {
    CardSimPeer& sim = AddReader("a", 0x30);
    ASSERT_EQ(RwIF_Open(101, 0, 0), kOk);
    ASSERT_EQ(sim.Command("fault silence").substr(0, 2), "OK");
    auto pending = std::async(std::launch::async, [] { return Nm_RwReset(); });
    EXPECT_EQ(pending.wait_for(milliseconds(300)), std::future_status::timeout);
    EXPECT_EQ(RwIF_Stop(), kOk);
    ASSERT_EQ(pending.wait_for(milliseconds(5000)), std::future_status::ready);
    EXPECT_EQ(pending.get(), kStopped);
}

// A reader that answers only part of a reply and then hangs: the reply wait ends at the command's own
// time-out, or at once when stopped, never held by the socket; afterwards the reader counts as gone.
TEST_F(UsbTransport, APartReplyEndsAtTheCommandsTimeoutOrAStop) {
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped" : "timed out");
        readers.clear();
        CardSimPeer& sim = AddReader(stop ? "b" : "a", 0x30);
        // Without a reply time-out only a stop ends the wait.
        ASSERT_EQ(RwIF_Open(101, 0, stop ? 0 : 5000), kOk);
        ASSERT_EQ(RwIF_ChgSetting(101, 0, 1), 0u);
        ASSERT_EQ(RwIF_ChgTmo(stop ? 0 : 700), kOk);
        ASSERT_EQ(sim.Command("usb answer cut"), "OK");
        // The reset as a raw command, which keeps the port's reply time-out.
        auto pending = std::async(std::launch::async, [] {
            const std::uint8_t reset[] = {0x00, 0x01, 0x00, 0x00};
            std::uint16_t length = 0;
            std::vector<std::uint8_t> reply(kReplyDataMax);
            return Nm_Ic(0x40, sizeof reset, reset, &length, reply.data());
        });
        if (stop) {
            EXPECT_EQ(pending.wait_for(milliseconds(300)), std::future_status::timeout);
            EXPECT_EQ(RwIF_Stop(), kOk);
        }
        // Well inside the time the socket layer gives a hung device.
        ASSERT_EQ(pending.wait_for(milliseconds(3000)), std::future_status::ready);
        EXPECT_EQ(pending.get(), stop ? kStopped : kReplyTimeout);
        EXPECT_EQ(RwIF_RwActiveChk(), 1) << "still listed until its stream is used again";
        ASSERT_EQ(RwIF_ChgTmo(700), kOk);
        EXPECT_EQ(Nm_RwReset(), kUsbWriteFailedBase + 0x03);
        EXPECT_EQ(RwIF_RwActiveChk(), 0);
        RwIF_Close();
    }
}

// A reader whose answer is garbled or too long for its read, or whose bridge was killed: the command fails
// with the USB library's error, not a time-out, and the reader is no longer reported present.
struct DeadReaderCase {
    const char* name;
    const char* command;  // null: kill the simulator
    std::uint32_t result;
};

class UsbDeadReader : public UsbTransport, public ::testing::WithParamInterface<DeadReaderCase> {};

TEST_P(UsbDeadReader, FailsAtOnceAndIsNoLongerPresent) {
    const DeadReaderCase& c = GetParam();
    CardSimPeer& sim = AddReader("a", 0x30);
    ASSERT_EQ(RwIF_Open(101, 0, 5000), kOk);
    ASSERT_EQ(Nm_RwReset(), kCardOk);
    ASSERT_EQ(RwIF_RwActiveChk(), 1);
    if (c.command != nullptr) {
        ASSERT_EQ(sim.Command(c.command), "OK");
    } else {
        ASSERT_EQ(kill(sim.Pid(), SIGKILL), 0);
        // Seen without an exchange: the device has hung up.
        for (int i = 0; i < 200 && RwIF_RwActiveChk() != 0; ++i) {
            std::this_thread::sleep_for(milliseconds(10));
        }
        EXPECT_EQ(RwIF_RwActiveChk(), 0);
    }
    EXPECT_EQ(Nm_CarrierCtl(1), c.result);
    EXPECT_EQ(RwIF_RwActiveChk(), 0);
    EXPECT_EQ(RwIF_Chk_PortOpen(101), 1);
    EXPECT_EQ(RwIF_Close2(), kOk);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UsbDeadReader,
    ::testing::Values(DeadReaderCase{"GarbledLength", "usb answer garbled", kUsbReadFailedBase + 0x04},
                      DeadReaderCase{"LongerThanTheRead", "usb answer long", kUsbReadFailedBase + 0x04},
                      DeadReaderCase{"BridgeKilled", nullptr, kUsbWriteFailedBase + 0x03}),
    [](const ::testing::TestParamInfo<DeadReaderCase>& info) { return std::string(info.param.name); });

// Pulled out during a transfer: the reply wait ends with its time-out, the next send finds no device, the
// reader is no longer listed, and the port stays open until it is closed.
TEST_F(UsbTransport, ReaderRemovedDuringATransfer) {
    CardSimPeer& sim = AddReader("a", 0x30);
    ASSERT_EQ(RwIF_Open(101, 0, 5000), kOk);
    ASSERT_EQ(RwIF_ChgSetting(101, 0, 1), 0u);  // keep the port's reply time-out for Nm_Ic
    ASSERT_EQ(RwIF_ChgTmo(800), kOk);
    ASSERT_EQ(sim.Command("fault late 4000").substr(0, 2), "OK");
    auto pending = std::async(std::launch::async, [] { return Nm_CardInfoSet(3, 5); });
    std::this_thread::sleep_for(milliseconds(200));
    ASSERT_EQ(sim.Command("usb unplug"), "OK");
    ASSERT_EQ(pending.wait_for(milliseconds(10000)), std::future_status::ready);
    EXPECT_EQ(pending.get(), kReplyTimeout);
    EXPECT_EQ(Nm_RwReset(), kUsbWriteFailedBase + 0x03);
    EXPECT_EQ(RwIF_RwActiveChk(), 0);
    EXPECT_EQ(RwIF_Chk_PortOpen(101), 1);
    EXPECT_EQ(RwIF_Close2(), kOk);
}

TEST_F(UsbTransport, OneReaderAmongProcessesAndAKilledOwnerFreesIt) {
    AddReader("a", 0x30);
    ASSERT_EQ(RwIF_Open(101, 0, 5000), kOk);
    {
        OtherProcess other;
        EXPECT_EQ(other.Line(), "OPEN 52538000");
    }
    RwIF_Close();

    OtherProcess owner;
    ASSERT_EQ(owner.Line(), "OPEN 52530000");
    EXPECT_EQ(RwIF_Open(101, 0, 5000), kOpenFailed);
    EXPECT_EQ(Nm_RwReset(), kNotOpen);
    owner.Kill();
    EXPECT_EQ(RwIF_Open(101, 0, 5000), kOk);
    EXPECT_EQ(Nm_RwReset(), kCardOk);
}

// The rule holds between programs that share no runtime folder (two logins on one machine): the reader is
// claimed where every program that reaches it looks, beside its socket.
TEST_F(UsbTransport, OneReaderAmongProcessesWithRuntimeFoldersOfTheirOwn) {
    AddReader("a", 0x30);
    const std::string otherRuntime = folders.Root() + "/run-other";
    ASSERT_EQ(mkdir(otherRuntime.c_str(), 0700), 0);
    ASSERT_EQ(RwIF_Open(101, 0, 5000), kOk);
    {
        OtherProcess other(otherRuntime);
        EXPECT_EQ(other.Line(), "OPEN 52538000");
    }
    EXPECT_EQ(Nm_RwReset(), kCardOk);
    RwIF_Close();

    OtherProcess owner(otherRuntime);
    ASSERT_EQ(owner.Line(), "OPEN 52530000");
    EXPECT_EQ(RwIF_Open(101, 0, 5000), kOpenFailed);
    EXPECT_EQ(Nm_RwReset(), kNotOpen);
    EXPECT_EQ(owner.Say("close"), "CLOSED");
    EXPECT_EQ(RwIF_Open(101, 0, 5000), kOk);
    EXPECT_EQ(Nm_RwReset(), kCardOk);
}

TEST_F(UsbTransport, AClosedOwnerFreesTheReaderForAnotherProcess) {
    AddReader("a", 0x30);
    OtherProcess owner;
    ASSERT_EQ(owner.Line(), "OPEN 52530000");
    EXPECT_EQ(RwIF_Open(101, 0, 5000), kOpenFailed);
    EXPECT_EQ(owner.Say("close"), "CLOSED");
    EXPECT_EQ(RwIF_Open(101, 0, 5000), kOk);
}

// A USB device folder set up for a team: of the team's group, group-writable and setgid, with sockets the
// team may connect to; others may enter it and list the readers. Each program runs as a user of its own.
class UsbTransportTeam : public UsbTransport {
  protected:
    void SetUp() override {
        UsbTransport::SetUp();
        if (!testuser::CanSwitch()) {
            GTEST_SKIP() << testuser::kCannotSwitch;
        }
        ASSERT_EQ(chmod(folders.Root().c_str(), 0755), 0);
        // The peer program and the reader libraries (the USB library beside the reader library, as in the
        // program folder), where every user may start them.
        const std::string library = BuildFolder("QUILMAR_PROGRAM_DIR", "Quilmar");
        programs_ = std::make_unique<ProgramCopy>(
            std::vector<std::filesystem::path>{BuildFolder("QUILMAR_TESTS_DIR", "tests") + "/" + kPeerName,
                                               library + "/libQuoril.so", library + "/libTavrix.so"});
        ASSERT_EQ(programs_->Error(), "");
        ASSERT_TRUE(testuser::ShareWithTeam(folders.Devices()));
        const mode_t saved = umask(007);  // the bridge's sockets are the team's
        AddReader("a", 0x30);
        umask(saved);
    }
    std::string LockPath() const { return folders.Devices() + "/.NXDLMAP_Quoril.lock"; }
    // The folder the operators' programs start from.
    std::string Programs() const { return programs_->Folder().string(); }

  private:
    std::unique_ptr<ProgramCopy> programs_;
};

// A user outside the team tries all he can to hold the readers' lock (made by the team's earlier use): as the
// team's programs take it, and with a lock on the file opened only for reading. He gets none of it, and the
// team's program opens the reader while he keeps whatever he opened.
TEST_F(UsbTransportTeam, AnOutsiderCannotHoldTheReaderFromTheTeam) {
    {
        OtherProcess earlier(testuser::kOperatorA, folders.Root(), Programs());
        ASSERT_EQ(earlier.Line(), "OPEN 52530000");
        ASSERT_EQ(earlier.Say("close"), "CLOSED");
    }
    ASSERT_TRUE(std::filesystem::exists(LockPath()));
    int report[2];
    int release[2];
    ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(release, O_CLOEXEC), 0);
    ForkedChild outsider([&]() -> int {
        close(report[0]);
        close(release[1]);
        if (!testuser::Become(testuser::kOutsider, folders.Root())) {
            return 9;
        }
        os::FileLock asTheTeam(LockPath(), folders.Devices());
        bool held = asTheTeam.TryLock();
        const int fd = open(LockPath().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0) {
            struct flock shared {};
            shared.l_type = F_RDLCK;
            shared.l_whence = SEEK_SET;
            held = flock(fd, LOCK_EX | LOCK_NB) == 0 || fcntl(fd, F_OFD_SETLK, &shared) == 0 || held;
        }
        const char answer = held ? 'H' : '-';
        char until = 0;
        return write(report[1], &answer, 1) == 1 && read(release[0], &until, 1) >= 0 ? 0 : 8;
    });
    close(report[1]);
    close(release[0]);
    char answer = 0;
    EXPECT_EQ(read(report[0], &answer, 1), 1);
    EXPECT_EQ(answer, '-') << "the outsider holds the lock";
    {
        OtherProcess team(testuser::kOperatorB, folders.Root(), Programs());
        EXPECT_EQ(team.Line(), "OPEN 52530000") << "the outsider keeps the team from the reader";
        EXPECT_EQ(team.Say("close"), "CLOSED");
    }
    close(release[1]);
    close(report[0]);
    EXPECT_EQ(outsider.Wait(10000), 0);
}

// Between the team's programs the one-reader rule holds: the second gets the open failure that the card page
// shows as a reader not connected, until the first closes.
TEST_F(UsbTransportTeam, ATeamMembersHoldExcludesAnother) {
    OtherProcess first(testuser::kOperatorA, folders.Root(), Programs());
    ASSERT_EQ(first.Line(), "OPEN 52530000");
    {
        OtherProcess second(testuser::kOperatorB, folders.Root(), Programs());
        EXPECT_EQ(second.Line(), "OPEN 52538000");
    }
    EXPECT_EQ(first.Say("close"), "CLOSED");
    OtherProcess second(testuser::kOperatorB, folders.Root(), Programs());
    EXPECT_EQ(second.Line(), "OPEN 52530000");
}

}  // namespace
