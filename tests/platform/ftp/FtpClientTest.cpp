// platform/ftp against a real FTP server (pyftpdlib on 127.0.0.1): login, binary get and put, the failure
// kinds, the abort from another thread, and host names that could change the URL.
#include "platform/ftp/FtpClient.h"
#include "platform/os/FileAppend.h"
#include "platform/os/WriterFile.h"
#include "tests/link/PeerProcess.h"
#include "tests/support/ReadOnlyFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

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
    EXPECT_EQ(client.Get("in.dat", (dir_ / "local" / "in.dat").string()), ftp::Status::Ok);
    EXPECT_EQ(ReadAll(dir_ / "local" / "in.dat"), bytes);
    EXPECT_EQ(client.Put((dir_ / "local" / "in.dat").string(), "out.dat"), ftp::Status::Ok);
    EXPECT_EQ(ReadAll(dir_ / "server" / "out.dat"), bytes);
}

TEST_F(FtpClientTest, FailedGetLeavesTheLocalFileAsItWas) {
    WriteAll(dir_ / "local" / "keep.dat", "old");
    ftp::FtpClient client;
    ASSERT_TRUE(client.Open("FTPC"));
    ASSERT_EQ(client.Connect(Request()), ftp::Status::Ok);
    EXPECT_EQ(client.Get("missing.dat", (dir_ / "local" / "keep.dat").string()), ftp::Status::RemoteMissing);
    EXPECT_EQ(ReadAll(dir_ / "local" / "keep.dat"), "old");
    EXPECT_FALSE(fs::exists(dir_ / "local" / ("keep.dat." + os::WriterTag() + ".tmp")));
    EXPECT_EQ(client.Put((dir_ / "local" / "none.dat").string(), "x.dat"), ftp::Status::LocalFileError);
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
    EXPECT_EQ(client.Get("in.dat", kept.Path().string()), ftp::Status::LocalFileError);
    EXPECT_TRUE(kept.Unchanged());
    {
        os::TempFile work((dir_ / "local" / "work").string());
        ASSERT_TRUE(work.Ok());
        EXPECT_EQ(client.GetInto("in.dat", work), ftp::Status::Ok);
        EXPECT_EQ(ReadAll(work.Path()), "new records");
    }
    {
        os::TempFile work((dir_ / "local" / "work").string());
        EXPECT_EQ(client.GetInto("missing.dat", work), ftp::Status::RemoteMissing);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "local"), fs::directory_iterator()), 1);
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
    ASSERT_EQ(client.Get("in.dat", (dir_ / "local" / "in.dat").string()), ftp::Status::Ok)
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
    EXPECT_EQ(client.Get("a", (dir_ / "local" / "a").string()), ftp::Status::ConnectFailed);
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
