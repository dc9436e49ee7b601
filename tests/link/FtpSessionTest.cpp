// The LAN path: the record file fetched from and put on a real FTP server (pyftpdlib on 127.0.0.1), and the
// FTP.LOG lines with their trimming.
#include "SessionFixture.h"
#include "core/AppState.h"
#include "platform/os/FileAppend.h"
#include "platform/os/WriterFile.h"
#include "platform/text/Text.h"
#include "tests/support/FixedClock.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/FullDisk.h"
#include "tests/support/ReadOnlyFile.h"

#include <signal.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const char* kUser = "LX-TEST";
const char* kPassword = "s3cret-pw";

std::string Record(int i) {
    char text[16];
    std::snprintf(text, sizeof text, "F%03d%06d", i % 1000, i % 1000000);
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

// Records that differ from each other, `count` of them from `first` on, as a record file.
std::string Records(int first, int count) {
    std::string file;
    for (int i = first; i < first + count; ++i) {
        file += Record(i);
    }
    return file;
}

// A record file beyond the slots: only its first 2560 records are loaded, the rest is ignored, whether the
// server tells the file's size before sending it or not; the transfer ends at the slots, and the program
// folder's copy holds those records and nothing beyond them.
TEST_F(FtpSession, LargerFileGivesItsFirstSlotsOnly) {
    const std::size_t slotBytes = static_cast<std::size_t>(CommJobData::kRecordSlots) * 112;
    struct Server {
        const char* name;
        bool refuseSize;
        std::string file;
    };
    const std::vector<Server> servers{
        {"three records beyond, size told", false, Records(0, CommJobData::kRecordSlots + 3)},
        {"far beyond, size untold", true, Records(0, CommJobData::kRecordSlots + 3000) + "x"},
    };
    for (const Server& server : servers) {
        port_ = FreeTcpPort();
        server_ = std::make_unique<PeerProcess>(MisbehavingFtpServer(
            port_, serverDir_.string(), kUser, kPassword, {.refuseSize = server.refuseSize}));
        ASSERT_TRUE(WaitForTcpPort(port_, 10000));
        WriteAll(serverDir_ / "WD318_SET.dat", server.file);
        auto session = LanSession(kCommRegRead);
        ASSERT_TRUE(Run(*session, 30000)) << server.name;
        EXPECT_EQ(session->CommJob.Result, kCommSuccess) << server.name;
        EXPECT_EQ(session->texts[kCtlProgress2], "読込み正常終了") << server.name;
        EXPECT_EQ(session->CommJob.RecordCount, CommJobData::kRecordSlots) << server.name;
        EXPECT_EQ(LoadedRecords(*session), server.file.substr(0, slotBytes)) << server.name;
        EXPECT_EQ(ReadAll(dir_ / "prog" / "WD318_SET.dat"), server.file.substr(0, slotBytes)) << server.name;
        EXPECT_EQ(WorkFiles(), std::vector<std::string>{}) << server.name;
    }
}

// A record file of a terabyte, its size untold: the read ends at the slots and loads the first 2560 records.
// A read that went on past them, keeping none of it, would still be reading, the window held all the while.
TEST_F(FtpSession, ATerabyteRecordFileIsReadNoFurtherThanTheSlots) {
    const std::string records = Records(300, CommJobData::kRecordSlots + 1);
    WriteAll(serverDir_ / "WD318_SET.dat", records);
    fs::resize_file(serverDir_ / "WD318_SET.dat", std::uintmax_t{1} << 40);
    port_ = FreeTcpPort();
    server_ = std::make_unique<PeerProcess>(
        MisbehavingFtpServer(port_, serverDir_.string(), kUser, kPassword, {.refuseSize = true}));
    ASSERT_TRUE(WaitForTcpPort(port_, 10000));
    const std::string slots = records.substr(0, static_cast<std::size_t>(CommJobData::kRecordSlots) * 112);
    // In a child of its own, so that a read that goes on fails the test instead of holding it.
    ForkedChild reading([&]() -> int {
        auto session = LanSession(kCommRegRead);
        if (!Run(*session, 30000)) {
            return 10;
        }
        return session->CommJob.Result == kCommSuccess && LoadedRecords(*session) == slots ? 0 : 11;
    });
    EXPECT_EQ(reading.Wait(60000), 0) << "-1: still reading after 60 s; 10: no end; 11: not the first slots";
    EXPECT_EQ(ReadAll(dir_ / "prog" / "WD318_SET.dat"), slots);
    EXPECT_EQ(WorkFiles(), std::vector<std::string>{});
}

// A terminal that sends its record file a record at a time, each well within the stall time (30 s, here at
// the tests' pace) and the whole file taking several of them: the read goes on while bytes keep coming and
// loads every record.
TEST_F(FtpSession, AServerThatKeepsSendingSlowlyIsReadWhole) {
    const std::string file = Records(700, 12);
    WriteAll(serverDir_ / "WD318_SET.dat", file);
    port_ = FreeTcpPort();
    server_ = std::make_unique<PeerProcess>(MisbehavingFtpServer(port_, serverDir_.string(), kUser, kPassword,
                                                                 {.dripBytes = 112, .dripMs = 300}));
    ASSERT_TRUE(WaitForTcpPort(port_, 10000));
    auto session = LanSession(kCommRegRead);
    const int stallMs = session->Scaled(30000);
    ASSERT_TRUE(3 * 300 < stallMs && 12 * 300 > 2 * stallMs) << stallMs;
    ASSERT_TRUE(Run(*session, 60000));
    EXPECT_EQ(session->CommJob.Result, kCommSuccess);
    EXPECT_EQ(session->texts[kCtlProgress2], "読込み正常終了");
    EXPECT_EQ(LoadedRecords(*session), file);
    EXPECT_EQ(ReadAll(dir_ / "prog" / "WD318_SET.dat"), file);
}

// A server that sends the first bytes of the record file and then nothing, its connections open: the read
// ends once nothing came for the stall time (30 s, here at the tests' pace), with the read's error, and the
// window is held no longer.
TEST_F(FtpSession, AServerThatStallsEndsTheReadWithItsError) {
    std::string file;
    for (int i = 0; i < 1000; ++i) {
        file += Record(i);
    }
    WriteAll(serverDir_ / "WD318_SET.dat", file);
    port_ = FreeTcpPort();
    server_ =
        std::make_unique<PeerProcess>(StallingFtpServer(port_, serverDir_.string(), kUser, kPassword, 1120));
    ASSERT_TRUE(WaitForTcpPort(port_, 10000));
    // In a child of its own, so that a read that never ends fails the test instead of holding it.
    ForkedChild reading([&]() -> int {
        auto session = LanSession(kCommRegRead);
        if (!Run(*session, 30000)) {
            return 10;
        }
        return session->CommJob.Result == kCommFtpGetError && session->CommJob.RecordCount == 0 &&
                       session->texts[kCtlProgress2] == "読込み異常・・・"
                   ? 0
                   : 11;
    });
    EXPECT_EQ(reading.Wait(60000), 0) << "-1: still reading after 60 s; 10: no end; 11: not the read's error";
    EXPECT_FALSE(fs::exists(dir_ / "prog" / "WD318_SET.dat"));
    EXPECT_EQ(WorkFiles(), std::vector<std::string>{});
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

// The record file this program writes cannot be written whole (the disk takes only part of it): no half file
// is sent, and no copy of an earlier write stays to pass for it.
TEST_F(FtpSession, RecordFileThatCannotBeWrittenIsNotReplacedByAStaleOne) {
    WriteAll(serverDir_ / "WD318_SET.dat", Record(7));
    WriteAll(dir_ / "prog" / "WD318_SET.dat", Record(8));  // the copy of an earlier write
    StartServer();
    auto session = LanSession(kCommRegWrite);
    FillRecords(*session, Record(1) + Record(2) + Record(3));
    {
        const FileSizeLimit full(Record(1).size() + 5);
        ASSERT_TRUE(Run(*session, 30000));
    }
    EXPECT_EQ(session->CommJob.Result, kCommFtpPutError);
    EXPECT_EQ(ReadAll(serverDir_ / "WD318_SET.dat"), Record(7));
    EXPECT_FALSE(fs::exists(dir_ / "prog" / "WD318_SET.dat"));
    EXPECT_EQ(WorkFiles(), std::vector<std::string>{});
}

// A read of 300 records onto a disk that fills up: the records that came are not the file, the read fails and
// keeps nothing of it, the copy of an earlier read stays as it was. A disk with room for exactly the file
// takes it whole.
TEST_F(FtpSession, ARecordFileTheDiskCannotTakeWholeIsNotLoaded) {
    const std::string file = Records(500, 300);
    const std::string earlier = Record(8) + Record(9);
    const struct {
        const char* name;
        rlim_t room;
        int result;
        const char* text;
        std::string loaded;
        std::string copy;  // the program folder's WD318_SET.dat after the read
    } cases[] = {
        {"full after 256 records", rlim_t{256} * 112, kCommFtpGetError, "読込み異常・・・", "", earlier},
        {"room for the file", rlim_t{300} * 112, kCommSuccess, "読込み正常終了", file, file},
    };
    WriteAll(serverDir_ / "WD318_SET.dat", file);
    StartServer();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(dir_ / "prog" / "WD318_SET.dat", earlier);
        auto session = LanSession(kCommRegRead);
        {
            const FileSizeLimit full(c.room);
            ASSERT_TRUE(Run(*session, 30000));
        }
        EXPECT_EQ(session->CommJob.Result, c.result);
        EXPECT_EQ(session->texts[kCtlProgress2], c.text);
        EXPECT_EQ(LoadedRecords(*session), c.loaded);
        EXPECT_EQ(ReadAll(dir_ / "prog" / "WD318_SET.dat"), c.copy);
        EXPECT_EQ(WorkFiles(), std::vector<std::string>{});
    }
}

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

// The program folder's copy WD318_SET.dat is one this user may not replace: a file an administrator made
// read-only, or a folder. The record file cannot be made in its place, so neither transfer goes on, and the
// copy stays as it was.
struct KeptCopyCase {
    const char* name;
    int operation;
    bool folder;  // else a read-only file
    int result;
    const char* text;
    const char* logStep;  // the FTP.LOG step
};

class FtpKeptCopy : public FtpSession, public ::testing::WithParamInterface<KeptCopyCase> {};

TEST_P(FtpKeptCopy, StopsTheTransferAndLeavesTheCopy) {
    const KeptCopyCase& c = GetParam();
    const fs::path copy = dir_ / "prog" / "WD318_SET.dat";
    WriteAll(serverDir_ / "WD318_SET.dat", Record(31) + Record(32));
    std::unique_ptr<ReadOnlyFile> kept;
    if (c.folder) {
        fs::create_directories(copy / "kept");
    } else {
        WriteAll(copy, Record(33));
        kept = std::make_unique<ReadOnlyFile>(copy);
    }
    StartServer();
    auto session = LanSession(c.operation);
    FillRecords(*session, Record(34));
    ASSERT_TRUE(Run(*session, 30000));
    EXPECT_EQ(session->CommJob.Result, c.result);
    EXPECT_EQ(session->CommJob.RecordCount, 0);
    EXPECT_EQ(session->texts[kCtlProgress2], c.text);
    EXPECT_EQ(ReadAll(serverDir_ / "WD318_SET.dat"), Record(31) + Record(32)) << "nothing was put";
    if (c.folder) {
        EXPECT_TRUE(fs::is_directory(copy / "kept"));
    } else {
        EXPECT_TRUE(kept->Unchanged());
    }
    EXPECT_EQ(WorkFiles(), std::vector<std::string>{});
    const std::string log = FtpLog();
    EXPECT_NE(log.find(text::ToCp932(std::string(c.logStep) + " 127.0.0.1:")), std::string::npos);
    EXPECT_NE(log.find(text::ToCp932("異常")), std::string::npos);
    EXPECT_EQ(log.find(text::ToCp932("正常")), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Copies, FtpKeptCopy,
                         ::testing::Values(KeptCopyCase{"write_over_read_only", kCommRegWrite, false,
                                                        kCommFtpPutError, "書込み異常・・・", "工注書込み"},
                                           KeptCopyCase{"read_over_read_only", kCommRegRead, false,
                                                        kCommFtpGetError, "読込み異常・・・", "工注読込み"},
                                           KeptCopyCase{"write_over_folder", kCommRegWrite, true,
                                                        kCommFtpPutError, "書込み異常・・・", "工注書込み"},
                                           KeptCopyCase{"read_over_folder", kCommRegRead, true,
                                                        kCommFtpGetError, "読込み異常・・・", "工注読込み"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A program killed in the middle of a transfer leaves its record work file behind, named with its one writer
// tag; the next start removes it once that program no longer runs. A running transfer's work file and
// another machine's stay.
TEST_F(FtpSession, WorkFilesOfKilledTransfersGoAndOthersStay) {
    WriteAll(serverDir_ / "WD318_SET.dat", Record(51));
    StartServer();
    const auto transfer = [this](int operation, std::function<void()> onFileReady) {
        auto session = LanSession<PausingSession>(operation);
        FillRecords(*session, Record(52));
        session->onFileReady = std::move(onFileReady);
        return Run(*session, 30000) ? 0 : 2;
    };
    for (const int operation : {kCommRegWrite, kCommRegRead}) {
        ForkedChild killed([&] { return transfer(operation, [] { ::raise(SIGKILL); }); });
        EXPECT_EQ(killed.Wait(60000), -1) << operation;
    }
    const std::vector<std::string> killedFiles = WorkFiles();
    ASSERT_EQ(killedFiles.size(), 2u);
    const std::string tag = os::WriterTag();
    const std::string host = tag.substr(0, tag.rfind('.'));
    const std::string ours = "WD318_SET.dat." + host + ".";
    std::vector<std::string> pids;
    for (const std::string& name : killedFiles) {
        ASSERT_TRUE(name.starts_with(ours) && name.ends_with(".tmp")) << name;
        pids.push_back(name.substr(ours.size(), name.size() - ours.size() - 4));
        EXPECT_EQ(pids.back().find_first_not_of("0123456789"), std::string::npos) << "one tag only: " << name;
    }

    const fs::path told = dir_ / "running";
    ForkedChild running([&] {
        return transfer(kCommRegWrite, [&] {
            std::ofstream(told) << "made";
            for (;;) {
                ::pause();
            }
        });
    });
    ASSERT_TRUE(os::PollUntil(30000, 10, [&] { return fs::exists(told); }));
    std::vector<std::string> staying = WorkFiles();
    for (const std::string& name : killedFiles) {
        std::erase(staying, name);
    }
    ASSERT_EQ(staying.size(), 1u) << "the running transfer's";
    const std::string otherHost = "WD318_SET.dat.other-" + host + "." + pids[0] + ".tmp";
    WriteAll(dir_ / "prog" / otherHost, Record(53));
    staying.push_back(otherHost);

    CommSession::RemoveStaleRecordFiles(AppFolder);
    std::vector<std::string> left = WorkFiles();
    std::sort(left.begin(), left.end());
    std::sort(staying.begin(), staying.end());
    EXPECT_EQ(left, staying);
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

// A log over its limit that this user may not write: the trim does not replace it, and the line of the
// transfer does not go in; the transfer itself is not held up.
TEST_F(FtpSession, ReadOnlyLogAtTheLimitIsNeitherTrimmedNorWritten) {
    fs::create_directories(dir_ / "prog" / "FTP");
    std::string old;
    for (int i = 0; old.size() < 2048000; ++i) {
        old += "entry " + std::to_string(i) + "\r\n";
    }
    WriteAll(dir_ / "prog" / "FTP" / "FTP.LOG", old);
    const ReadOnlyFile log(dir_ / "prog" / "FTP" / "FTP.LOG");
    WriteAll(serverDir_ / "WD318_SET.dat", Record(41));
    StartServer();
    auto session = LanSession(kCommRegRead);
    ASSERT_TRUE(Run(*session, 30000));
    EXPECT_EQ(session->CommJob.Result, kCommSuccess);
    EXPECT_TRUE(log.Unchanged());
    EXPECT_EQ(std::count_if(fs::directory_iterator(dir_ / "prog" / "FTP"), fs::directory_iterator(),
                            [](const fs::directory_entry& e) { return e.path().extension() == ".tmp"; }),
              0);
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
