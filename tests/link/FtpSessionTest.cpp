// The LAN path: the record file fetched from and put on a real FTP server (pyftpdlib on 127.0.0.1), and the
// FTP.LOG lines with their trimming.
#include "SessionFixture.h"
#include "core/AppState.h"
#include "tests/support/FixedClock.h"

#include <cstring>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const char* kUser = "LX-TEST";
const char* kPassword = "s3cret-pw";

std::string Record(int i) {
    char text[16];
    std::snprintf(text, sizeof text, "F%03d%06d", i, i);
    std::string r(112, '_');
    r.replace(0, 10, text);
    return r;
}

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

class FtpSession : public SessionFixture {
  protected:
    void SetUp() override {
        SessionFixture::SetUp();
        serverDir_ = dir_ / "server";
        fs::create_directories(serverDir_);
        Settings.PcMode = 2;
        Settings.FtpLoginname = kUser;
        Settings.FtpPassword = kPassword;
        Settings.FtpTimeOut = 5000;
    }

    void StartServer() {
        port_ = FreeTcpPort();
        server_ = std::make_unique<PeerProcess>(std::vector<std::string>{
            "/usr/bin/python3", "-m", "pyftpdlib", "-i", "127.0.0.1", "-p", std::to_string(port_), "-d",
            serverDir_.string(), "-u", kUser, "-P", kPassword, "-w"});
        ASSERT_TRUE(WaitForTcpPort(port_, 10000)) << "FTP server did not start";
    }

    std::unique_ptr<RecordingSession> LanSession(int operation) {
        Settings.FtpPortno = port_;
        auto session = NewSession(operation, false);
        session->CommJob.FtpServer = "127.0.0.1";
        return session;
    }

    std::string FtpLog() const { return ReadAll(dir_ / "prog" / "FTP" / "FTP.LOG"); }

    void TearDown() override {
        server_.reset();
        SessionFixture::TearDown();
    }

    FixedClock clock_{2031, 4, 27, 13, 52, 8};
    fs::path serverDir_;
    int port_ = 0;
    std::unique_ptr<PeerProcess> server_;
};

struct GetCase {
    const char* name;
    std::string file;  // the server's record file; "-" for none
    int result;
    int records;
};

class FtpGet : public FtpSession, public ::testing::WithParamInterface<GetCase> {};

TEST_P(FtpGet, FetchesAndSplitsTheRecordFile) {
    const GetCase& c = GetParam();
    if (c.file != "-") {
        WriteAll(serverDir_ / "WD318_SET.dat", c.file);
    }
    StartServer();
    auto session = LanSession(kCommRegRead);
    ASSERT_TRUE(Run(*session, 30000));
    EXPECT_EQ(session->CommJob.Result, c.result);
    EXPECT_EQ(session->CommJob.RecordCount, c.records);
    for (int i = 0; i < c.records; ++i) {
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(session->CommJob.Records[i].data()), 112),
                  c.file.substr(static_cast<std::size_t>(i) * 112, 112));
    }
    EXPECT_EQ(session->CommJob.Records[static_cast<std::size_t>(c.records)][0], 0);
    const std::string log = FtpLog();
    EXPECT_NE(log.find(c.result == kCommSuccess ? "\x90\xB3\x8F\xED" : "\x88\xD9\x8F\xED"),
              std::string::npos);
    EXPECT_EQ(log.find(kPassword), std::string::npos);
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_EQ(line.substr(0, 20), "2031/04/27 13:52:08 ") << line;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, FtpGet,
    ::testing::Values(GetCase{"three_records", Record(0) + Record(1) + Record(2), kCommSuccess, 3},
                      GetCase{"empty_file", "", kCommSuccess, 0},
                      GetCase{"size_not_a_multiple", Record(0) + "x", kCommFtpGetError, 0},
                      GetCase{"missing_file", "-", kCommFtpGetError, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FtpSession, LargerFileGivesItsFirstSlotsOnly) {
    std::string file;
    for (int i = 0; i < CommJobData::kRecordSlots + 3; ++i) {
        file += Record(i % 1000);
    }
    WriteAll(serverDir_ / "WD318_SET.dat", file);
    StartServer();
    auto session = LanSession(kCommRegRead);
    ASSERT_TRUE(Run(*session, 30000));
    EXPECT_EQ(session->CommJob.Result, kCommSuccess);
    EXPECT_EQ(session->CommJob.RecordCount, CommJobData::kRecordSlots);
}

TEST_F(FtpSession, PutWritesTheRecordsUpToTheFirstEmptySlot) {
    StartServer();
    auto session = LanSession(kCommRegWrite);
    for (int i : {0, 1, 3}) {
        const std::string r = Record(i);
        std::memcpy(session->CommJob.Records[static_cast<std::size_t>(i)].data(), r.data(), 112);
    }
    ASSERT_TRUE(Run(*session, 30000));
    EXPECT_EQ(session->CommJob.Result, kCommSuccess);
    EXPECT_EQ(ReadAll(serverDir_ / "WD318_SET.dat"), Record(0) + Record(1));
    EXPECT_EQ(ReadAll(dir_ / "prog" / "WD318_SET.dat"), Record(0) + Record(1));
    EXPECT_NE(FtpLog().find("\x8D\x48\x92\x8D\x8F\x91\x8D\x9E\x82\xDD 127.0.0.1:"), std::string::npos);
}

TEST_F(FtpSession, PutOfNoRecordsSendsAnEmptyFile) {
    WriteAll(serverDir_ / "WD318_SET.dat", Record(9));
    StartServer();
    auto session = LanSession(kCommRegWrite);
    ASSERT_TRUE(Run(*session, 30000));
    EXPECT_EQ(session->CommJob.Result, kCommSuccess);
    EXPECT_EQ(ReadAll(serverDir_ / "WD318_SET.dat"), "");
}

TEST_F(FtpSession, RecordFileThatCannotBeWrittenIsNotReplacedByAStaleOne) {
    WriteAll(serverDir_ / "WD318_SET.dat", Record(7));
    fs::create_directories(dir_ / "prog" / "WD318_SET.dat");  // the local file's name is taken by a folder
    StartServer();
    auto session = LanSession(kCommRegWrite);
    const std::string r = Record(1);
    std::memcpy(session->CommJob.Records[0].data(), r.data(), 112);
    ASSERT_TRUE(Run(*session, 30000));
    EXPECT_EQ(session->CommJob.Result, kCommFtpPutError);
    EXPECT_EQ(ReadAll(serverDir_ / "WD318_SET.dat"), Record(7));
}

TEST_F(FtpSession, ConnectFailuresGiveResult10) {
    StartServer();
    {
        Settings.FtpPassword = "wrong";
        auto session = LanSession(kCommRegRead);
        ASSERT_TRUE(Run(*session, 30000));
        EXPECT_EQ(session->CommJob.Result, kCommFtpConnectError);
        EXPECT_EQ(session->texts[kCtlProgress2], "ＦＴＰサーバー接続異常・・・");
    }
    {
        Settings.FtpPassword = kPassword;
        const int open = port_;
        port_ = FreeTcpPort();  // nobody listens there
        auto session = LanSession(kCommRegRead);
        ASSERT_TRUE(Run(*session, 30000));
        EXPECT_EQ(session->CommJob.Result, kCommFtpConnectError);
        port_ = open;
    }
    {
        auto session = LanSession(kCommRegRead);
        session->CommJob.FtpServer = "127.0.0.1/../x";
        ASSERT_TRUE(Run(*session, 30000));
        EXPECT_EQ(session->CommJob.Result, kCommFtpConnectError);
    }
    const std::string log = FtpLog();
    EXPECT_NE(log.find("FTP\x90\xDA\x91\xB1    127.0.0.1:"), std::string::npos);  // "FTP接続    "
    EXPECT_EQ(log.find(kPassword), std::string::npos);
    EXPECT_EQ(log.find("wrong"), std::string::npos);
}

TEST_F(FtpSession, ServerThatNeverGreetsTimesOut) {
    const SilentTcpServer silent;
    ASSERT_NE(silent.Port(), 0);
    port_ = silent.Port();
    Settings.FtpTimeOut = 300;
    auto session = LanSession(kCommRegRead);
    ASSERT_TRUE(Run(*session, 30000));
    EXPECT_EQ(session->CommJob.Result, kCommFtpConnectError);
}

TEST_F(FtpSession, LogLosesItsFirstTenLinesAtTheLimitOnly) {
    StartServer();
    for (const std::uintmax_t size : {std::uintmax_t{2048000}, std::uintmax_t{2047999}}) {
        fs::create_directories(dir_ / "prog" / "FTP");
        std::string old;
        for (int i = 0; old.size() < size; ++i) {
            old += "line " + std::to_string(i) + "\r\n";
        }
        old.resize(size);
        WriteAll(dir_ / "prog" / "FTP" / "FTP.LOG", old);
        auto session = LanSession(kCommRegRead);
        ASSERT_TRUE(Run(*session, 30000));
        const std::string log = FtpLog();
        EXPECT_EQ(log.rfind("line 0\r\n", 0) == 0, size < 2048000) << size;
        EXPECT_EQ(log.rfind("line 10\r\n", 0) == 0, size == 2048000) << size;
    }
}

TEST_F(FtpSession, NoLogFolderWhileLoggingIsOff) {
    Settings.Log = 0;
    StartServer();
    auto session = LanSession(kCommRegRead);
    ASSERT_TRUE(Run(*session, 30000));
    EXPECT_FALSE(fs::exists(dir_ / "prog" / "FTP"));
}

TEST_F(FtpSession, CancelReleasesTheConnectionAtOnce) {
    StartServer();
    auto session = LanSession(kCommRegRead);
    ASSERT_TRUE(Run(*session, 30000, true, [](RecordingSession& s) {
        if (s.CommState() == 1002) {
            s.OnCancel();
        }
    }));
    EXPECT_EQ(session->CommJob.Result, kCommUserCancel);
    EXPECT_EQ(session->finishedCalls, 1);
}

}  // namespace
