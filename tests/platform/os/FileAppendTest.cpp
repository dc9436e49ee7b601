#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "OsTestSupport.h"
#include "platform/os/FileAppend.h"
#include "platform/os/FileLock.h"
#include "platform/os/Process.h"
#include "platform/os/WriterFile.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/FullDisk.h"
#include "tests/support/OtherUser.h"

namespace {

std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

constexpr const char* kLine = "2031/04/27 13:52:08 受信 L 4F4B\r\n";

struct AppendCase {
    const char* name;
    std::optional<std::string> before;  // nothing: no file yet
    std::optional<rlim_t> room;         // bytes the disk still takes after the file's end; nothing: no limit
    bool written;
    std::optional<std::string> after;
};

class AppendWholeTest : public ostest::RuntimeTest, public testing::WithParamInterface<AppendCase> {};

TEST_P(AppendWholeTest, TheLineGoesInWholeOrTheFileStaysAsItWas) {
    const AppendCase& c = GetParam();
    const std::string path = dir_ + "/COMM.LOG";
    if (c.before) {
        std::ofstream(path, std::ios::binary) << *c.before;
    }
    bool written = false;
    if (c.room) {
        const FileSizeLimit full(FileSizeLimit::RoomAfter(path, *c.room));
        written = os::AppendWhole(path, kLine);
    } else {
        written = os::AppendWhole(path, kLine);
    }
    EXPECT_EQ(written, c.written);
    EXPECT_EQ(ReadFile(path), c.after);
}

const std::string kOld = "2031/04/27 13:52:07 送信 L 5052\r\n";
const rlim_t kLineSize = std::char_traits<char>::length(kLine);

INSTANTIATE_TEST_SUITE_P(
    Cases, AppendWholeTest,
    testing::Values(AppendCase{"Appended", kOld, std::nullopt, true, kOld + kLine},
                    AppendCase{"MissingFileMade", std::nullopt, std::nullopt, true, std::string(kLine)},
                    AppendCase{"RoomForTheWholeLine", kOld, kLineSize, true, kOld + kLine},
                    AppendCase{"RoomForPartOfTheLine", kOld, kLineSize - 3, false, kOld},
                    AppendCase{"RoomForOneByte", kOld, 1, false, kOld},
                    AppendCase{"NoRoom", kOld, 0, false, kOld},
                    AppendCase{"NoRoomForANewFile", std::nullopt, 10, false, std::string()}),
    [](const testing::TestParamInfo<AppendCase>& info) { return std::string(info.param.name); });

class AppendWholeFailureTest : public ostest::RuntimeTest {};

TEST_F(AppendWholeFailureTest, AFullDeviceOrAMissingFolderIsReported) {
    const std::string full = dir_ + "/full.log";
    PointAtFullDevice(full);
    EXPECT_FALSE(os::AppendWhole(full, kLine));
    EXPECT_FALSE(os::AppendWhole(dir_ + "/missing/COMM.LOG", kLine));
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/missing"));
}

// Two programs append to one log while two more find the disk full: every line the writers were told was
// written is there, once and whole, and nothing of the failed appends. A failed append that cut the file
// back to a length it saw before another program's line would take that line with it.
TEST_F(AppendWholeFailureTest, AFailedAppendOfOneProgramNeverTakesAnotherProgramsLines) {
    const std::string log = dir_ + "/OPE.LOG";
    const std::string start = dir_ + "/start";
    const std::string stop = dir_ + "/stop";
    constexpr int kLines = 3000;
    std::vector<std::unique_ptr<os::Process>> writers, full;
    for (const char* tag : {"north", "south"}) {
        writers.push_back(std::make_unique<os::Process>());
        ASSERT_TRUE(
            writers.back()->Start(ostest::PeerPath(), {"append", log, tag, std::to_string(kLines), start}));
    }
    for (int i = 0; i < 2; ++i) {
        full.push_back(std::make_unique<os::Process>());
        ASSERT_TRUE(full.back()->Start(ostest::PeerPath(), {"append-full", log, start, stop}));
    }
    std::ofstream(start) << "go";
    for (auto& writer : writers) {
        ASSERT_TRUE(writer->Wait(120000));
        EXPECT_EQ(writer->ExitCode(), 0) << "every line was written";
    }
    std::ofstream(stop) << "stop";
    for (auto& p : full) {
        ASSERT_TRUE(p->Wait(60000));
        EXPECT_EQ(p->ExitCode(), 0) << "every append on the full disk failed";
    }

    std::map<std::string, int> next{{"north", 0}, {"south", 0}};
    std::istringstream lines(ReadFile(log).value_or(""));
    int unexpected = 0;
    for (std::string line; std::getline(lines, line);) {
        const std::size_t blank = line.find(' ');
        const auto found = next.find(line.substr(0, blank));
        if (blank == std::string::npos || found == next.end() ||
            line != found->first + " " + std::to_string(found->second) + "\r") {
            ++unexpected;
            continue;
        }
        ++found->second;
    }
    EXPECT_EQ(next["north"], kLines);
    EXPECT_EQ(next["south"], kLines);
    EXPECT_EQ(unexpected, 0) << "lines lost, cut or out of order";
}

// Drops the first line of a log, as the trims of the logs do.
std::optional<std::string> DropFirstLine(const std::string& data) {
    return data.substr(data.find('\n') + 1);
}

// The files the appends of this test took their locks on: those beside its logs (in `dir`) and those of the
// private runtime folder (under `dir` too).
std::vector<std::string> LockFiles(const std::string& dir) {
    std::vector<std::string> found;
    for (const std::string& folder : {dir, dir + "/quilmar"}) {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
            if (e.path().extension() == ".lock") {
                found.push_back(e.path().string());
            }
        }
    }
    return found;
}

// The temporary files a rewrite left in `dir`.
std::vector<std::string> TempFiles(const std::string& dir) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        if (e.path().extension() == ".tmp") {
            found.push_back(e.path().string());
        }
    }
    return found;
}

// A process of any user that may read a log opens it and holds a lock on it, shared or exclusive, for as
// long as it likes. The program's next entry and its trim go in all the same, while the reader still holds
// its lock. The reader lets go after a time-out of its own and then says so, so that an append that waits
// for it fails the test instead of hanging it.
class LogReaderTest : public ostest::RuntimeTest, public testing::WithParamInterface<int> {};

TEST_P(LogReaderTest, AReaderHoldingALockOnTheLogNeverHoldsUpItsEntries) {
    const std::string log = dir_ + "/OPE.LOG";
    const std::string held = dir_ + "/held";
    const std::string done = dir_ + "/done";
    std::ofstream(log, std::ios::binary) << kOld;
    const int operation = GetParam();
    ForkedChild reader([&]() -> int {
        const int fd = ::open(log.c_str(), O_RDONLY);
        if (fd < 0 || ::flock(fd, operation) != 0) {
            return 2;
        }
        std::ofstream(held) << "held";
        const bool told = ostest::WaitForFile(done, 30000);
        return told ? 0 : 1;
    });
    ASSERT_TRUE(ostest::WaitForFile(held));

    const bool appended = os::AppendWhole(log, kLine);
    const bool trimmed = os::RewriteWhole(log, DropFirstLine);
    const std::string after = ReadFile(log).value_or("");
    std::ofstream(done) << "done";
    EXPECT_EQ(reader.Wait(60000), 0) << "the reader had to let go first";
    EXPECT_TRUE(appended);
    EXPECT_TRUE(trimmed);
    EXPECT_EQ(after, kLine);
}

INSTANTIATE_TEST_SUITE_P(Locks, LogReaderTest, testing::Values(LOCK_EX, LOCK_SH),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(info.param == LOCK_EX ? "Exclusive" : "Shared");
                         });

class LogLockTest : public ostest::RuntimeTest {};

struct LockModeCase {
    mode_t log;    // nothing yet when 0: the folder's then count
    mode_t umask;  // the appending user's
    mode_t lock;   // read and write for each class that may write the log and a new file of the user's
};

class LogLockModeTest : public ostest::RuntimeTest, public testing::WithParamInterface<LockModeCase> {};

// The lock the appends take is one file beside the log that exactly those who may write the log may open: a
// user who may only read the log can neither open it nor hold it. A log open to everyone (another member's)
// gives the lock no more than a new file of the user's would have.
TEST_P(LogLockModeTest, TheLockIsOpenToExactlyThoseWhoMayWriteTheLogWithinTheUmask) {
    const std::string log = dir_ + "/COMM.LOG";
    ::chmod(dir_.c_str(), 0750);
    if (GetParam().log != 0) {
        std::ofstream(log, std::ios::binary) << kOld;
        ::chmod(log.c_str(), GetParam().log);
    }
    const mode_t umaskBefore = ::umask(GetParam().umask);
    const bool appended = os::AppendWhole(log, kLine);
    ::umask(umaskBefore);
    ASSERT_TRUE(appended);
    const std::vector<std::string> locks = LockFiles(dir_);
    ASSERT_EQ(locks, std::vector<std::string>{dir_ + "/.COMM.LOG.lock"});
    struct stat st {};
    ASSERT_EQ(::lstat(locks[0].c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, GetParam().lock) << std::oct << st.st_mode;
}

INSTANTIATE_TEST_SUITE_P(
    LogModes, LogLockModeTest,
    testing::Values(LockModeCase{0644, 0, 0600}, LockModeCase{0664, 0, 0660}, LockModeCase{0620, 0, 0660},
                    LockModeCase{0666, 0, 0666}, LockModeCase{0, 0, 0600}, LockModeCase{0666, 007, 0660},
                    LockModeCase{0666, 002, 0660}, LockModeCase{0664, 022, 0600},
                    LockModeCase{0666, 004, 0660}),
    [](const testing::TestParamInfo<LockModeCase>& info) {
        const auto octal = [](mode_t m) {
            return "0" + std::to_string(m >> 6 & 7) + std::to_string(m >> 3 & 7) + std::to_string(m & 7);
        };
        const mode_t m = info.param.log;
        return (m == 0 ? std::string("NoLogYet") : "Log" + octal(m)) + "Umask" + octal(info.param.umask);
    });

// Two programs of this user started with different runtime folders (one from the desktop, one without its
// session): an entry one of them makes while the other trims the log waits for the trim and is kept.
TEST_F(LogLockTest, ProgramsOfThisUserWithDifferentRuntimeFoldersShareTheLock) {
    const std::string log = dir_ + "/OPE.LOG";
    std::ofstream(log, std::ios::binary) << kOld;
    const std::string trimming = dir_ + "/trimming";
    const auto program = [&](const std::string& runtime, const std::function<bool()>& body) {
        return [&, runtime, body]() -> int {
            ::mkdir(runtime.c_str(), 0700);
            ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            return body() ? 0 : 1;
        };
    };
    ForkedChild trimmer(program(dir_ + "/desktop", [&] {
        return os::RewriteWhole(log, [&](const std::string& data) {
            std::ofstream(trimming) << "trimming";
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            return DropFirstLine(data);
        });
    }));
    ASSERT_TRUE(ostest::WaitForFile(trimming));
    ForkedChild appender(program(dir_ + "/other", [&] { return os::AppendWhole(log, kLine); }));
    EXPECT_EQ(appender.Wait(60000), 0);
    EXPECT_EQ(trimmer.Wait(60000), 0);
    EXPECT_EQ(ReadFile(log), kLine);
}

// A program of this user that keeps the lock and never lets go (one that hangs): the append and the trim
// give up after a wait and fail as on a full disk, the log as it was; once it is gone, entries go in again.
TEST_F(LogLockTest, ALockThatIsNeverFreedFailsTheEntryAsAFullDiskWould) {
    const std::string log = dir_ + "/OPE.LOG";
    std::ofstream(log, std::ios::binary) << kOld;
    ASSERT_TRUE(os::AppendWhole(log, kLine));
    const std::vector<std::string> locks = LockFiles(dir_);
    ASSERT_EQ(locks.size(), 1u);
    const std::string held = dir_ + "/held";
    ForkedChild hung([&]() -> int {
        os::FileLock lock(locks[0], log);
        if (!lock.TryLock()) {
            return 1;
        }
        std::ofstream(held) << "held";
        for (;;)
            ::pause();
    });
    ASSERT_TRUE(ostest::WaitForFile(held));

    // Both wait at once, in a process of their own that the test kills should they wait for ever.
    ForkedChild program([&]() -> int {
        bool appended = true;
        std::thread append([&] { appended = os::AppendWhole(log, kLine); });
        const bool trimmed = os::RewriteWhole(log, DropFirstLine);
        append.join();
        return (appended ? 1 : 0) + (trimmed ? 2 : 0);
    });
    EXPECT_EQ(program.Wait(60000), 0) << "1: the append went in, 2: the trim, -1: they waited for ever";
    EXPECT_EQ(ReadFile(log), kOld + kLine);
    EXPECT_TRUE(TempFiles(dir_).empty());

    EXPECT_EQ(hung.Wait(0), -1);
    EXPECT_TRUE(os::AppendWhole(log, kLine));
    EXPECT_EQ(ReadFile(log), kOld + kLine + kLine);
}

struct TwoUsersCase {
    const char* name;
    uid_t trimmer;
    uid_t appender;
};

class TwoUsersLogTest : public ostest::RuntimeTest, public testing::WithParamInterface<TwoUsersCase> {
  protected:
    void SetUp() override {
        ostest::RuntimeTest::SetUp();
        if (!testuser::CanSwitch()) {
            GTEST_SKIP() << testuser::kCannotSwitch;
        }
        ::chmod(dir_.c_str(), 0777);
        folder_ = dir_ + "/OPE";
        ASSERT_EQ(::mkdir(folder_.c_str(), 0775), 0);
        ASSERT_TRUE(testuser::ShareWithTeam(folder_));
        log_ = folder_ + "/OPE.LOG";
    }
    // A child that is `uid` and does `body`; 0 when it did.
    std::function<int()> As(uid_t uid, const std::function<bool()>& body) const {
        return [this, uid, body]() -> int {
            if (!testuser::Become(uid, dir_)) {
                return 9;
            }
            return body() ? 0 : 1;
        };
    }
    std::string folder_;
    std::string log_;
};

// Two operators of a team on one program folder: while one trims the log, the other's entry waits for the
// trim and goes into the trimmed log, whichever of them trims.
TEST_P(TwoUsersLogTest, AnEntryOfOneUserMadeWhileTheOtherTrimsIsKept) {
    const std::string trimming = dir_ + "/trimming";
    ForkedChild first(As(GetParam().trimmer, [&] { return os::AppendWhole(log_, kOld); }));
    ASSERT_EQ(first.Wait(60000), 0);
    ForkedChild trimmer(As(GetParam().trimmer, [&] {
        return os::RewriteWhole(log_, [&](const std::string& data) {
            std::ofstream(trimming) << "trimming";
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            return DropFirstLine(data);
        });
    }));
    ASSERT_TRUE(ostest::WaitForFile(trimming));
    ForkedChild appender(As(GetParam().appender, [&] { return os::AppendWhole(log_, kLine); }));
    EXPECT_EQ(appender.Wait(60000), 0) << "the entry was reported written";
    EXPECT_EQ(trimmer.Wait(60000), 0);
    EXPECT_EQ(ReadFile(log_), kLine);
}

INSTANTIATE_TEST_SUITE_P(
    Users, TwoUsersLogTest,
    testing::Values(TwoUsersCase{"AppendOfTheOtherUser", testuser::kOperatorA, testuser::kOperatorB},
                    TwoUsersCase{"TrimOfTheOtherUser", testuser::kOperatorB, testuser::kOperatorA}),
    [](const testing::TestParamInfo<TwoUsersCase>& info) { return std::string(info.param.name); });

using ReadOnlyUserLogTest = TwoUsersLogTest;

// A user outside the team may read the log but not write it: the shared lock is closed to them, and whatever
// they hold on the log itself, the team's entries go in.
TEST_F(ReadOnlyUserLogTest, AUserWhoMayOnlyReadTheLogCannotStallIt) {
    ForkedChild first(As(testuser::kOperatorA, [&] { return os::AppendWhole(log_, kOld); }));
    ASSERT_EQ(first.Wait(60000), 0);
    const std::string lock = folder_ + "/.OPE.LOG.lock";
    ASSERT_TRUE(std::filesystem::exists(lock));
    const std::string held = dir_ + "/held";
    const std::string done = dir_ + "/done";
    ForkedChild reader([&]() -> int {
        if (!testuser::Become(testuser::kOutsider, dir_)) {
            return 9;
        }
        if (::open(lock.c_str(), O_RDONLY) >= 0 || ::open(lock.c_str(), O_RDWR) >= 0) {
            return 3;
        }
        const int fd = ::open(log_.c_str(), O_RDONLY);
        struct flock fl {};
        fl.l_type = F_RDLCK;
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
            return 2;
        }
        std::ofstream(held) << "held";
        return ostest::WaitForFile(done, 30000) ? 0 : 1;
    });
    ASSERT_TRUE(ostest::WaitForFile(held));
    ForkedChild writer(As(testuser::kOperatorB, [&] {
        return os::AppendWhole(log_, kLine) && os::RewriteWhole(log_, DropFirstLine);
    }));
    const int written = writer.Wait(60000);
    std::ofstream(done) << "done";
    EXPECT_EQ(reader.Wait(60000), 0) << "3: the outsider opened the lock, 2: could not read the log";
    EXPECT_EQ(written, 0);
    EXPECT_EQ(ReadFile(log_), kLine);
}

// A process ID that names no process any more: a child that has ended and been reaped.
std::string EndedProcess() {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::_exit(0);
    }
    ::waitpid(pid, nullptr, 0);
    return std::to_string(pid);
}

std::string ThisHost() {
    const std::string tag = os::WriterTag();
    return tag.substr(0, tag.rfind('.'));
}

class RemoveStaleWriterFilesTest : public ostest::RuntimeTest {
  protected:
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    void Put(const std::string& name) const { std::ofstream(Path(name)) << "part of a save"; }
};

// Only a writer of this host that runs no more leaves its files for good; anything else may be a live
// writer's file, another machine's, or no temporary file of the prefix's at all.
TEST_F(RemoveStaleWriterFilesTest, OnlyTheFilesOfEndedWritersOfThisHostGo) {
    const std::string prefix = "KR7720RMT.INI.";
    const std::string host = ThisHost();
    const std::string ended = EndedProcess();
    const std::string endedToo = EndedProcess();
    const std::string endedLink = EndedProcess();
    const std::string endedFolder = EndedProcess();
    // A writer still at work: a child that tells its process ID through a file and waits to be killed.
    const std::string told = dir_ + "/running";
    ForkedChild running([&]() -> int {
        std::ofstream(told + ".part") << getpid();
        std::filesystem::rename(told + ".part", told);
        for (;;)
            ::pause();
    });
    ASSERT_TRUE(ostest::WaitForFile(told));
    const std::string runs = ReadFile(told).value_or("");
    ASSERT_FALSE(runs.empty());
    struct Entry {
        std::string name;
        bool goes;
    };
    const std::vector<Entry> entries = {
        {prefix + host + "." + ended + ".tmp", true},
        {prefix + host + "." + endedToo + ".tmp", true},
        {prefix + os::WriterTag() + ".tmp", false},  // this process's
        {prefix + host + "." + runs + ".tmp", false},
        {"other-" + prefix + host + "." + ended + ".tmp", false},  // another prefix
        {prefix + "other-" + host + "." + ended + ".tmp", false},  // another host
        {prefix + host + ".lan." + ended + ".tmp", false},
        {prefix + "." + ended + ".tmp", false},
        {prefix + host + "." + ended + ".tmp.x", false},  // not of the form
        {prefix + host + "." + ended, false},
        {prefix + host + ".0" + ended + ".tmp", false},
        {prefix + host + "." + ended + "x.tmp", false},
        {prefix + host + ".-" + ended + ".tmp", false},
        {prefix + host + "..tmp", false},
        {prefix + host + ".0.tmp", false},
        {prefix + host + ".99999999999999999999.tmp", false},
    };
    for (const Entry& e : entries) {
        Put(e.name);
    }
    const std::string outside = dir_ + "/outside";
    std::filesystem::create_directory(outside);
    std::ofstream(outside + "/KR7720RMT.INI") << "kept";
    std::filesystem::create_symlink(outside + "/KR7720RMT.INI",
                                    Path(prefix + host + "." + endedLink + ".tmp"));
    std::filesystem::create_directory(Path(prefix + host + "." + endedFolder + ".tmp"));

    EXPECT_EQ(os::RemoveStaleWriterFiles(dir_, prefix), 2u);
    for (const Entry& e : entries) {
        EXPECT_EQ(std::filesystem::exists(Path(e.name)), !e.goes) << e.name;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(Path(prefix + host + "." + endedLink + ".tmp")));
    EXPECT_TRUE(std::filesystem::exists(outside + "/KR7720RMT.INI"));
    EXPECT_TRUE(std::filesystem::is_directory(Path(prefix + host + "." + endedFolder + ".tmp")));
    EXPECT_EQ(os::RemoveStaleWriterFiles(dir_, prefix), 0u);
    EXPECT_EQ(os::RemoveStaleWriterFiles(dir_ + "/missing", prefix), 0u);
}

// A host name with dots of its own ("branch.site.example"): the process ID is what follows the last dot, and
// the whole rest must be this host's name. The child takes that name in a namespace of its own.
TEST_F(RemoveStaleWriterFilesTest, AHostNameWithDotsIsTakenWhole) {
    const std::string prefix = ".70000002_Kihon.csv.";
    const std::string ended = EndedProcess();
    const std::string thisHost = ThisHost();
    const std::vector<std::pair<std::string, bool>> entries = {
        {prefix + "branch.site.example." + ended + ".tmp", true},
        {prefix + "site.example." + ended + ".tmp", false},
        {prefix + "branch.site." + ended + ".tmp", false},
        {prefix + "branch." + ended + ".tmp", false},
        {prefix + thisHost + "." + ended + ".tmp", false},
    };
    for (const auto& [name, goes] : entries) {
        Put(name);
    }
    constexpr int kNoNamespace = 77;
    ForkedChild child([&]() -> int {
        if (::unshare(CLONE_NEWUTS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWUTS) != 0) {
            return kNoNamespace;
        }
        const std::string host = "branch.site.example";
        if (::sethostname(host.c_str(), host.size()) != 0) {
            return kNoNamespace;
        }
        return static_cast<int>(os::RemoveStaleWriterFiles(dir_, prefix));
    });
    const int removed = child.Wait(30000);
    if (removed == kNoNamespace) {
        GTEST_SKIP() << "no host name of its own for a child here";
    }
    EXPECT_EQ(removed, 1);
    for (const auto& [name, goes] : entries) {
        EXPECT_EQ(std::filesystem::exists(Path(name)), !goes) << name;
    }
}

}  // namespace
