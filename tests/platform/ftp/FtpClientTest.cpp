// platform/ftp against a real FTP server (pyftpdlib on 127.0.0.1): login, binary get and put, the failure
// kinds, the abort from another thread, and host names that could change the URL.
#include "platform/ftp/FtpClient.h"
#include "platform/os/FileAppend.h"
#include "platform/os/WriterFile.h"
#include "tests/link/PeerProcess.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/OtherUser.h"
#include "tests/support/ReadOnlyFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

// Far beyond any file these tests fetch.
constexpr std::uintmax_t kAnySize = std::uintmax_t{1} << 20;

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

class FtpClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("ftp-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "server");
        fs::create_directories(dir_ / "local");
        port_ = FreeTcpPort();
        server_ = std::make_unique<PeerProcess>(std::vector<std::string>{
            "/usr/bin/python3", "-m", "pyftpdlib", "-i", "127.0.0.1", "-p", std::to_string(port_), "-d",
            (dir_ / "server").string(), "-u", "user", "-P", "pass word", "-w"});
        ASSERT_TRUE(WaitForTcpPort(port_, 10000));
    }
    void TearDown() override {
        server_.reset();
        fs::remove_all(dir_);
    }
    ftp::ConnectRequest Request(const std::string& password = "pass word") const {
        return {"127.0.0.1", static_cast<std::uint16_t>(port_), "user", password, 5000};
    }

    // Fetches in.dat into local/in.dat from a server of its own that misbehaves as `how` says, with a stall
    // time of 1.5 s: the fetch's status and `error` its text, or nothing when the fetch still waited after
    // 60 s (it is aborted then, so that the test fails instead of hanging).
    std::optional<ftp::Status> FetchWithStallTime(const FtpMisbehaviour& how, std::string& error) {
        const int port = FreeTcpPort();
        const PeerProcess server(MisbehavingFtpServer(port, (dir_ / "server").string(), "user", "pw", how));
        if (!WaitForTcpPort(port, 10000)) {
            error = "the server did not start";
            return ftp::Status::ConnectFailed;
        }
        ftp::FtpClient client;
        ftp::ConnectRequest request{"127.0.0.1", static_cast<std::uint16_t>(port), "user", "pw", 5000};
        request.stallTimeoutMs = 1500;
        if (!client.Open("FTPC") || client.Connect(request) != ftp::Status::Ok) {
            error = "not connected: " + client.LastErrorText();
            return ftp::Status::ConnectFailed;
        }
        auto fetch = std::async(std::launch::async, [&] {
            return client.Get("in.dat", (dir_ / "local" / "in.dat").string(), kAnySize);
        });
        if (fetch.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            client.Abort();
            fetch.wait();
            return std::nullopt;
        }
        const ftp::Status status = fetch.get();
        error = client.LastErrorText();
        return status;
    }

    fs::path dir_;
    int port_ = 0;
    std::unique_ptr<PeerProcess> server_;
};

TEST_F(FtpClientTest, GetsAndPutsBinaryFiles) {
    std::string bytes;
    for (int i = 0; i < 1000; ++i) {
        bytes.push_back(static_cast<char>(i % 256));  // CR, LF and zero bytes must survive
    }
    WriteAll(dir_ / "server" / "in.dat", bytes);
    ftp::FtpClient client;
    ASSERT_TRUE(client.Open("FTPC"));
    ASSERT_EQ(client.Connect(Request()), ftp::Status::Ok) << client.LastErrorText();
    EXPECT_EQ(client.Get("in.dat", (dir_ / "local" / "in.dat").string(), kAnySize), ftp::Status::Ok);
    EXPECT_EQ(ReadAll(dir_ / "local" / "in.dat"), bytes);
    EXPECT_EQ(client.Put((dir_ / "local" / "in.dat").string(), "out.dat"), ftp::Status::Ok);
    EXPECT_EQ(ReadAll(dir_ / "server" / "out.dat"), bytes);
}

TEST_F(FtpClientTest, FailedGetLeavesTheLocalFileAsItWas) {
    WriteAll(dir_ / "local" / "keep.dat", "old");
    ftp::FtpClient client;
    ASSERT_TRUE(client.Open("FTPC"));
    ASSERT_EQ(client.Connect(Request()), ftp::Status::Ok);
    EXPECT_EQ(client.Get("missing.dat", (dir_ / "local" / "keep.dat").string(), kAnySize),
              ftp::Status::RemoteMissing);
    EXPECT_EQ(ReadAll(dir_ / "local" / "keep.dat"), "old");
    EXPECT_FALSE(fs::exists(dir_ / "local" / ("keep.dat." + os::WriterTag() + ".tmp")));
    EXPECT_EQ(client.Put((dir_ / "local" / "none.dat").string(), "x.dat"), ftp::Status::LocalFileError);
}

// Bytes that differ from one place of a file to the next, so that a fetch that took the wrong ones shows.
std::string Distinct(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 7 + i / 251) % 256);
    }
    return bytes;
}

struct BoundCase {
    const char* name;
    bool refuseSize;  // the server tells no size before the bytes come
    std::size_t fileBytes;
    std::uintmax_t bound;
};

class FtpClientBound : public FtpClientTest, public ::testing::WithParamInterface<BoundCase> {};

// The server's file is the terminal's to say: a fetch takes its first bytes up to the bound and ends the
// transfer there, whether the server told a size or not, and keeps nothing beyond them (neither in the file
// put in place nor in a work file); a file of the bound or less comes whole.
TEST_P(FtpClientBound, AFetchTakesTheFirstBytesUpToItsBound) {
    const BoundCase& c = GetParam();
    int port = port_;
    std::unique_ptr<PeerProcess> refusing;
    if (c.refuseSize) {
        port = FreeTcpPort();
        refusing = std::make_unique<PeerProcess>(MisbehavingFtpServer(
            port, (dir_ / "server").string(), "user", "pass word", {.refuseSize = true}));
        ASSERT_TRUE(WaitForTcpPort(port, 10000));
    }
    const std::string bytes = Distinct(c.fileBytes);
    const std::string taken = bytes.substr(0, c.bound);
    WriteAll(dir_ / "server" / "in.dat", bytes);
    WriteAll(dir_ / "local" / "in.dat", "old");
    ftp::FtpClient client;
    ASSERT_TRUE(client.Open("FTPC"));
    ftp::ConnectRequest request = Request();
    request.port = static_cast<std::uint16_t>(port);
    ASSERT_EQ(client.Connect(request), ftp::Status::Ok) << client.LastErrorText();
    EXPECT_EQ(client.Get("in.dat", (dir_ / "local" / "in.dat").string(), c.bound), ftp::Status::Ok)
        << client.LastErrorText();
    EXPECT_EQ(client.LastErrorText(), "");
    EXPECT_EQ(ReadAll(dir_ / "local" / "in.dat"), taken);
    {
        os::TempFile work((dir_ / "local" / "work").string());
        EXPECT_EQ(client.GetInto("in.dat", work, c.bound), ftp::Status::Ok) << client.LastErrorText();
        EXPECT_EQ(ReadAll(work.Path()), taken);
    }
    // The connection serves the next fetch as before.
    EXPECT_EQ(client.Get("in.dat", (dir_ / "local" / "again.dat").string(), kAnySize), ftp::Status::Ok)
        << client.LastErrorText();
    EXPECT_EQ(ReadAll(dir_ / "local" / "again.dat"), bytes);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "local"), fs::directory_iterator()), 2);
}

INSTANTIATE_TEST_SUITE_P(Files, FtpClientBound,
                         ::testing::Values(BoundCase{"told_size_a_byte_beyond", false, 5000, 4999},
                                           BoundCase{"told_size_far_beyond", false, 300000, 5000},
                                           BoundCase{"untold_size_a_byte_beyond", true, 5000, 4999},
                                           BoundCase{"untold_size_far_beyond", true, 300000, 5000},
                                           BoundCase{"untold_size_at_the_bound", true, 5000, 5000},
                                           BoundCase{"told_size_below_the_bound", false, 4000, 5000}),
                         [](const auto& info) { return std::string(info.param.name); });

// A server that sends the first bytes of a file and then nothing, its connections open: the fetch ends
// with Stalled once nothing came for the stall time, and the local file stays as it was.
TEST_F(FtpClientTest, AServerThatStallsEndsTheFetchAfterTheStallTime) {
    WriteAll(dir_ / "server" / "in.dat", std::string(100000, 's'));
    WriteAll(dir_ / "local" / "in.dat", "old");
    std::string error;
    const std::optional<ftp::Status> fetched = FetchWithStallTime({.stallAfterBytes = 1000}, error);
    ASSERT_TRUE(fetched) << "the fetch still waits after 60 s";
    EXPECT_EQ(*fetched, ftp::Status::Stalled) << error;
    EXPECT_EQ(ReadAll(dir_ / "local" / "in.dat"), "old");
}

// A server that sends a little at a time, each lot well within the stall time, the whole file taking
// several stall times: the stall time counts from the last bytes that came, so the fetch goes on as long as
// they keep coming, and the file comes whole.
TEST_F(FtpClientTest, AServerThatKeepsSendingSlowlyIsWaitedForPastTheStallTime) {
    const std::string bytes = Distinct(6000);  // 15 lots: 4.5 s, three stall times
    WriteAll(dir_ / "server" / "in.dat", bytes);
    std::string error;
    const std::optional<ftp::Status> fetched = FetchWithStallTime({.dripBytes = 400, .dripMs = 300}, error);
    ASSERT_TRUE(fetched) << "the fetch still waits after 60 s";
    EXPECT_EQ(*fetched, ftp::Status::Ok) << error;
    EXPECT_EQ(ReadAll(dir_ / "local" / "in.dat"), bytes);
}

// A local file this user may not write (no write bit, which holds for root too) is not replaced by a fetch,
// and no work file stays; a fetch into a file of the caller's own leaves nothing of a failed one.
TEST_F(FtpClientTest, GetNeverReplacesAReadOnlyFile) {
    WriteAll(dir_ / "server" / "in.dat", "new records");
    WriteAll(dir_ / "local" / "in.dat", "kept records");
    const ReadOnlyFile kept(dir_ / "local" / "in.dat");
    ftp::FtpClient client;
    ASSERT_TRUE(client.Open("FTPC"));
    ASSERT_EQ(client.Connect(Request()), ftp::Status::Ok);
    EXPECT_EQ(client.Get("in.dat", kept.Path().string(), kAnySize), ftp::Status::LocalFileError);
    EXPECT_TRUE(kept.Unchanged());
    {
        os::TempFile work((dir_ / "local" / "work").string());
        ASSERT_TRUE(work.Ok());
        EXPECT_EQ(client.GetInto("in.dat", work, kAnySize), ftp::Status::Ok);
        EXPECT_EQ(ReadAll(work.Path()), "new records");
    }
    {
        os::TempFile work((dir_ / "local" / "work").string());
        EXPECT_EQ(client.GetInto("missing.dat", work, kAnySize), ftp::Status::RemoteMissing);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "local"), fs::directory_iterator()), 1);
}

// Operator A writes the record file to send under a name of her own in a folder the team shares; before the
// upload, operator B, a member too, puts his link to a private file of A's (0600, in A's 0700 folder) in its
// place. The upload reads nothing through it and fails as for a local file that cannot be read; the server
// gets nothing, and A's file stays as it was.
TEST_F(FtpClientTest, AnUploadNeverSendsWhatAnotherMembersLinkLeadsTo) {
    if (!testuser::CanSwitch()) {
        GTEST_SKIP() << testuser::kCannotSwitch;
    }
    const fs::path team = dir_ / "team";
    const fs::path home = dir_ / "homeA";
    const fs::path runtimes = dir_ / "runtimes";
    for (const fs::path& folder : {team, home, runtimes}) {
        ASSERT_TRUE(fs::create_directory(folder));
    }
    ASSERT_TRUE(testuser::ShareWithTeam(team.string()));
    const fs::path secret = home / "private.dat";
    WriteAll(secret, "A's own records");
    for (const fs::path& mine : {home, secret}) {
        ASSERT_EQ(::chown(mine.c_str(), testuser::kOperatorA, testuser::kTeam), 0);
    }
    ASSERT_EQ(::chmod(home.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
    struct stat before {};
    ASSERT_EQ(::stat(secret.c_str(), &before), 0);

    const fs::path go = dir_ / "go";
    ForkedChild a([&]() -> int {
        if (!testuser::Become(testuser::kOperatorA, runtimes.string())) {
            return 99;
        }
        os::TempFile own((team / "WD318_SET.dat").string());
        ftp::FtpClient client;
        if (!own.Ok() || !own.WriteAndClose("records to send") ||
            !os::PollUntil(30000, 2, [&] { return fs::exists(go); }) || !client.Open("FTPC") ||
            client.Connect(Request()) != ftp::Status::Ok) {
            return 98;
        }
        return client.Put(own.Path(), "WD318_SET.dat") == ftp::Status::LocalFileError ? 0 : 1;
    });
    ASSERT_TRUE(a.Started());
    const std::string tag =
        os::WriterTag().substr(0, os::WriterTag().rfind('.') + 1) + std::to_string(a.Pid());
    const fs::path written = team / ("WD318_SET.dat." + tag + ".tmp");
    ASSERT_TRUE(os::PollUntil(30000, 2, [&] { return ReadAll(written) == "records to send"; }));
    ForkedChild b([&]() -> int {
        return testuser::Become(testuser::kOperatorB, runtimes.string()) && ::unlink(written.c_str()) == 0 &&
                       ::symlink(secret.c_str(), written.c_str()) == 0
                   ? 0
                   : 1;
    });
    ASSERT_EQ(b.Wait(30000), 0);
    WriteAll(go, "go");
    EXPECT_EQ(a.Wait(60000), 0) << "1: sent; 98: not written or not connected";

    EXPECT_FALSE(fs::exists(dir_ / "server" / "WD318_SET.dat"));
    struct stat after {};
    ASSERT_EQ(::stat(secret.c_str(), &after), 0);
    EXPECT_EQ(ReadAll(secret), "A's own records");
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
}

TEST_F(FtpClientTest, TransfersOpenTheirDataConnectionInActiveMode) {
    // A terminal's FTP server is reached in active mode: the client names its own data port (PORT or
    // EPRT) and never asks the server to listen (PASV or EPSV). The server's debug log shows the commands.
    const int port = FreeTcpPort();
    const fs::path log = dir_ / "commands.log";
    PeerProcess server({"/bin/sh", "-c",
                        "exec /usr/bin/python3 -m pyftpdlib -D -i 127.0.0.1 -p " + std::to_string(port) +
                            " -d '" + (dir_ / "server").string() + "' -u user -P pw -w 2>'" + log.string() +
                            "'"});
    ASSERT_TRUE(WaitForTcpPort(port, 10000));
    WriteAll(dir_ / "server" / "in.dat", "records");
    ftp::FtpClient client;
    ASSERT_TRUE(client.Open("FTPC"));
    ASSERT_EQ(client.Connect({"127.0.0.1", static_cast<std::uint16_t>(port), "user", "pw", 5000}),
              ftp::Status::Ok);
    ASSERT_EQ(client.Get("in.dat", (dir_ / "local" / "in.dat").string(), kAnySize), ftp::Status::Ok)
        << client.LastErrorText();
    ASSERT_EQ(client.Put((dir_ / "local" / "in.dat").string(), "out.dat"), ftp::Status::Ok)
        << client.LastErrorText();
    EXPECT_EQ(ReadAll(dir_ / "server" / "out.dat"), "records");
    const std::string commands = ReadAll(log);
    EXPECT_TRUE(commands.find("<- PORT ") != std::string::npos ||
                commands.find("<- EPRT ") != std::string::npos)
        << commands;
    EXPECT_EQ(commands.find("<- PASV"), std::string::npos) << commands;
    EXPECT_EQ(commands.find("<- EPSV"), std::string::npos) << commands;
}

TEST_F(FtpClientTest, ConnectFailuresHaveTheirKinds) {
    ftp::FtpClient client;
    ASSERT_TRUE(client.Open("FTPC"));
    EXPECT_EQ(client.Connect(Request("wrong")), ftp::Status::LoginDenied);
    EXPECT_EQ(client.LastErrorText().find("wrong"), std::string::npos);
    EXPECT_EQ(client.Get("a", (dir_ / "local" / "a").string(), kAnySize), ftp::Status::ConnectFailed);
    ftp::ConnectRequest closed = Request();
    closed.port = static_cast<std::uint16_t>(FreeTcpPort());
    EXPECT_EQ(client.Connect(closed), ftp::Status::ConnectFailed);
    for (const char* host : {"127.0.0.1/x", "user@127.0.0.1", "127.0.0.1:21", "", "a b"}) {
        ftp::ConnectRequest bad = Request();
        bad.host = host;
        EXPECT_EQ(client.Connect(bad), ftp::Status::BadAddress) << host;
    }
    EXPECT_TRUE(ftp::FtpClient::IsValidHost("terminal-01.example"));
}

TEST_F(FtpClientTest, AbortFromAnotherThreadEndsAPendingConnect) {
    const SilentTcpServer server;
    ASSERT_NE(server.Port(), 0);
    ftp::FtpClient client;
    ASSERT_TRUE(client.Open("FTPC"));
    ftp::ConnectRequest silent = Request();
    silent.port = server.Port();
    silent.connectTimeoutMs = 60000;
    auto pending = std::async(std::launch::async, [&] { return client.Connect(silent); });
    EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    client.Abort();
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(pending.get(), ftp::Status::Aborted);
}

}  // namespace
