// The LAN path: the record file fetched from and put on a real FTP server (pyftpdlib on 127.0.0.1), and the
// FTP.LOG lines with their trimming.
#include "SessionFixture.h"
#include "core/AppState.h"
#include "platform/os/FileAppend.h"
#include "tests/support/FixedClock.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/FullDisk.h"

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

// The records of a record file into the job's slots, and the records a read loaded as a file.
void FillRecords(CommSession& session, const std::string& file) {
    for (std::size_t i = 0; i * 112 < file.size(); ++i) {
        std::memcpy(session.CommJob.Records[i].data(), file.data() + i * 112, 112);
    }
}

std::string LoadedRecords(const CommSession& session) {
    std::string file;
    for (int i = 0; i < session.CommJob.RecordCount; ++i) {
        file.append(
            reinterpret_cast<const char*>(session.CommJob.Records[static_cast<std::size_t>(i)].data()), 112);
    }
    return file;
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

    void StartServer() { Serve(serverDir_, port_, server_); }

    // A server on a free port of 127.0.0.1 that serves `folder`.
    static void Serve(const fs::path& folder, int& port, std::unique_ptr<PeerProcess>& server) {
        port = FreeTcpPort();
        server = std::make_unique<PeerProcess>(std::vector<std::string>{
            "/usr/bin/python3", "-m", "pyftpdlib", "-i", "127.0.0.1", "-p", std::to_string(port), "-d",
            folder.string(), "-u", kUser, "-P", kPassword, "-w"});
        ASSERT_TRUE(WaitForTcpPort(port, 10000)) << "FTP server did not start";
    }

    template <class Session = RecordingSession>
    std::unique_ptr<Session> LanSession(int operation) {
        Settings.FtpPortno = port_;
        auto session = std::make_unique<Session>();
        PrepareJob(*session, operation, false);
        session->CommJob.FtpServer = "127.0.0.1";
        return session;
    }

    std::string FtpLog() const { return ReadAll(dir_ / "prog" / "FTP" / "FTP.LOG"); }

    // The program folder's record files other than the kept copy WD318_SET.dat: a transfer's own work files.
    std::vector<std::string> WorkFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_ / "prog")) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("WD318_SET", 0) == 0 && name != "WD318_SET.dat") {
                names.push_back(name);
            }
        }
        return names;
    }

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
    // The program folder keeps the file that came, taken or not, and nothing else of the transfer.
    EXPECT_EQ(WorkFiles(), std::vector<std::string>{});
    EXPECT_EQ(fs::exists(dir_ / "prog" / "WD318_SET.dat"), c.file != "-");
    EXPECT_EQ(ReadAll(dir_ / "prog" / "WD318_SET.dat"), c.file == "-" ? "" : c.file);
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
    EXPECT_EQ(WorkFiles(), std::vector<std::string>{});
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

// A session that runs `onFileReady` when its record file is written or fetched, before it is sent or loaded.
class PausingSession : public RecordingSession {
  public:
    std::function<void()> onFileReady;

  protected:
    void RecordFileReady() override {
        if (onFileReady) {
            onFileReady();
        }
    }
};

struct TwoProgramsCase {
    const char* name;
    int first;   // the transfer that is held between making its record file and using it
    int second;  // the other program's transfer, run whole in that moment
};

class FtpTwoPrograms : public FtpSession, public ::testing::WithParamInterface<TwoProgramsCase> {};

// Two programs on one program folder, each with a terminal of its own (a server each): the second program's
// whole transfer, with its record file, falls between the first one's record file being made and used.
TEST_P(FtpTwoPrograms, EachTerminalGetsAndEachReadLoadsItsOwnRecords) {
    const TwoProgramsCase& c = GetParam();
    const std::string fileA = Record(11) + Record(12) + Record(13);
    const std::string fileB = Record(801) + Record(802);
    const fs::path serverB = dir_ / "serverB";
    fs::create_directories(serverB);
    WriteAll(serverDir_ / "WD318_SET.dat", c.first == kCommRegRead ? fileA : Record(21));
    WriteAll(serverB / "WD318_SET.dat", c.second == kCommRegRead ? fileB : Record(22));
    StartServer();
    int portB = 0;
    std::unique_ptr<PeerProcess> serverProcessB;
    Serve(serverB, portB, serverProcessB);

    auto first = LanSession<PausingSession>(c.first);
    if (c.first == kCommRegWrite) {
        FillRecords(*first, fileA);
    }
    int pauses = 0;
    int secondCode = -2;
    first->onFileReady = [&] {
        ++pauses;
        ForkedChild second([&] {
            port_ = portB;
            auto session = LanSession(c.second);
            if (c.second == kCommRegWrite) {
                FillRecords(*session, fileB);
            }
            if (!Run(*session, 30000)) {
                return 2;
            }
            if (session->CommJob.Result != kCommSuccess) {
                return 3;
            }
            return c.second == kCommRegRead && LoadedRecords(*session) != fileB ? 4 : 0;
        });
        secondCode = second.Wait(60000);
    };
    ASSERT_TRUE(Run(*first, 90000));
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(secondCode, 0) << "2: no end, 3: failed, 4: loaded other records";
    EXPECT_EQ(first->CommJob.Result, kCommSuccess);
    if (c.first == kCommRegRead) {
        EXPECT_EQ(LoadedRecords(*first), fileA);
    }
    EXPECT_EQ(ReadAll(serverDir_ / "WD318_SET.dat"), fileA);
    EXPECT_EQ(ReadAll(serverB / "WD318_SET.dat"), fileB);
    // The copy in the program folder is the file of the transfer that ended last.
    EXPECT_EQ(ReadAll(dir_ / "prog" / "WD318_SET.dat"), fileA);
    EXPECT_EQ(WorkFiles(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Transfers, FtpTwoPrograms,
                         ::testing::Values(TwoProgramsCase{"write_amid_write", kCommRegWrite, kCommRegWrite},
                                           TwoProgramsCase{"read_amid_write", kCommRegWrite, kCommRegRead},
                                           TwoProgramsCase{"write_amid_read", kCommRegRead, kCommRegWrite},
                                           TwoProgramsCase{"read_amid_read", kCommRegRead, kCommRegRead}),
                         [](const auto& info) { return std::string(info.param.name); });

// The name this program writes its record file under cannot be created, or its file not written whole.
struct UnwritableCase {
    const char* name;
    bool onFullDevice;  // else the name is taken by a folder, which stays
};

class FtpUnwritable : public FtpSession, public ::testing::WithParamInterface<UnwritableCase> {};

TEST_P(FtpUnwritable, RecordFileThatCannotBeWrittenIsNotReplacedByAStaleOne) {
    const UnwritableCase& c = GetParam();
    WriteAll(serverDir_ / "WD318_SET.dat", Record(7));
    WriteAll(dir_ / "prog" / "WD318_SET.dat", Record(8));  // the copy of an earlier write
    const std::string own = "WD318_SET.dat." + os::WriterTag();
    if (c.onFullDevice) {
        PointAtFullDevice((dir_ / "prog" / own).string());
    } else {
        fs::create_directories(dir_ / "prog" / own / "kept");
    }
    StartServer();
    auto session = LanSession(kCommRegWrite);
    FillRecords(*session, Record(1) + Record(2) + Record(3));
    ASSERT_TRUE(Run(*session, 30000));
    EXPECT_EQ(session->CommJob.Result, kCommFtpPutError);
    EXPECT_EQ(ReadAll(serverDir_ / "WD318_SET.dat"), Record(7));
    EXPECT_FALSE(fs::exists(dir_ / "prog" / "WD318_SET.dat"));
    EXPECT_EQ(WorkFiles(), c.onFullDevice ? std::vector<std::string>{} : std::vector<std::string>{own});
}

INSTANTIATE_TEST_SUITE_P(Saves, FtpUnwritable,
                         ::testing::Values(UnwritableCase{"name_taken", false},
                                           UnwritableCase{"full_device", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FtpSession, PutTheServerRefusesLeavesNoWorkFile) {
    fs::create_directories(serverDir_ / "WD318_SET.dat");  // the server cannot store the file
    StartServer();
    auto session = LanSession(kCommRegWrite);
    FillRecords(*session, Record(4));
    ASSERT_TRUE(Run(*session, 30000));
    EXPECT_EQ(session->CommJob.Result, kCommFtpPutError);
    EXPECT_EQ(session->texts[kCtlProgress2], "書込み異常・・・");
    EXPECT_EQ(WorkFiles(), std::vector<std::string>{});
    EXPECT_EQ(ReadAll(dir_ / "prog" / "WD318_SET.dat"), Record(4));
}

TEST_F(FtpSession, CopyInTheProgramFolderThatCannotBePutInPlaceFailsNoTransfer) {
    fs::create_directories(dir_ / "prog" / "WD318_SET.dat" / "kept");  // the copy's name is taken by a folder
    WriteAll(serverDir_ / "WD318_SET.dat", Record(6));
    StartServer();
    auto write = LanSession(kCommRegWrite);
    FillRecords(*write, Record(5));
    ASSERT_TRUE(Run(*write, 30000));
    EXPECT_EQ(write->CommJob.Result, kCommSuccess);
    EXPECT_EQ(ReadAll(serverDir_ / "WD318_SET.dat"), Record(5));
    auto read = LanSession(kCommRegRead);
    ASSERT_TRUE(Run(*read, 30000));
    EXPECT_EQ(read->CommJob.Result, kCommSuccess);
    EXPECT_EQ(LoadedRecords(*read), Record(5));
    EXPECT_EQ(WorkFiles(), std::vector<std::string>{});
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
