// The lock a crashed owner cannot leave behind (the reader library's one-USB-reader-per-machine rule).
#include "platform/os/FileLock.h"

#include <sys/stat.h>

#include <csignal>
#include <thread>

#include "OsTestSupport.h"
#include "platform/os/Process.h"
#include "platform/os/RuntimeFolder.h"

namespace {

using FileLockTest = ostest::RuntimeTest;

TEST_F(FileLockTest, TwoObjectsInOneProcessExcludeEachOther) {
    const std::string path = os::RuntimePath("Tavrix.usb", ".lock");
    os::FileLock a(path), b(path);
    EXPECT_TRUE(a.TryLock());
    EXPECT_FALSE(b.TryLock());
    EXPECT_FALSE(b.Lock(30));
    a.Unlock();
    EXPECT_FALSE(a.IsLocked());
    EXPECT_TRUE(b.TryLock());
    EXPECT_TRUE(b.IsLocked());
}

TEST_F(FileLockTest, OwnerKilledWithSigkillReleasesIt) {
    const std::string path = os::RuntimePath("Tavrix.usb", ".lock");
    const std::string ready = dir_ + "/ready";
    os::Process owner;
    ASSERT_TRUE(owner.Start(ostest::PeerPath(), {"hold-lock", path, ready}));
    ASSERT_TRUE(ostest::WaitForFile(ready));

    os::FileLock mine(path);
    EXPECT_FALSE(mine.TryLock());
    EXPECT_FALSE(mine.Lock(50));
    ASSERT_TRUE(owner.Kill(SIGKILL));
    EXPECT_TRUE(mine.Lock(10000));
    ASSERT_TRUE(owner.Wait(10000));
    EXPECT_EQ(owner.Signal(), SIGKILL);
}

TEST_F(FileLockTest, LockWaitsForTheRelease) {
    const std::string path = dir_ + "/wait.lock";
    os::FileLock a(path), b(path);
    ASSERT_TRUE(a.TryLock());
    std::thread releaser([&] {
        usleep(100000);
        a.Unlock();
    });
    EXPECT_TRUE(b.Lock(-1));
    releaser.join();
}

TEST_F(FileLockTest, FileIsOwnerOnlyAndStaysAfterUnlock) {
    const std::string path = dir_ + "/perm.lock";
    {
        os::FileLock a(path);
        ASSERT_TRUE(a.TryLock());
    }
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(FileLockTest, UnusablePathFailsCleanly) {
    os::FileLock none(""), missing(dir_ + "/no/such/folder/x.lock");
    EXPECT_FALSE(none.TryLock());
    EXPECT_FALSE(missing.TryLock());
    EXPECT_FALSE(missing.Lock(20));
    EXPECT_FALSE(missing.Lock(-1));
}

TEST_F(FileLockTest, SymbolicLinkIsNotFollowed) {
    const std::string target = dir_ + "/target";
    const std::string link = dir_ + "/link.lock";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    os::FileLock l(link);
    EXPECT_FALSE(l.TryLock());
    EXPECT_FALSE(std::filesystem::exists(target));
}

// Something other than a regular file where a lock file belongs (put there by another user of a shared
// folder, say): the lock fails at once. A named pipe opened for reading would hold the open until someone
// opened its other end, so the attempt runs in a peer that is killed when it has not ended in time.
struct NotAFileCase {
    const char* name;
    bool pipe;  // else a folder
    const char* sharing;
};

class FileLockNotAFileTest : public ostest::RuntimeTest, public testing::WithParamInterface<NotAFileCase> {};

TEST_P(FileLockNotAFileTest, IsRefusedWithoutWaiting) {
    const NotAFileCase& c = GetParam();
    const std::string path = dir_ + "/.NXDLMAP_Quoril.lock";
    if (c.pipe) {
        ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
    } else {
        ASSERT_TRUE(std::filesystem::create_directory(path));
    }
    os::Process peer;
    ASSERT_TRUE(peer.Start(ostest::PeerPath(), {"try-lock", path, c.sharing}));
    const bool ended = peer.Wait(10000);
    if (!ended) {
        peer.Kill(SIGKILL);
        peer.Wait(10000);
    }
    ASSERT_TRUE(ended) << "the lock waited on the " << (c.pipe ? "pipe" : "folder");
    EXPECT_EQ(peer.ExitCode(), 1) << "the lock was refused";
}

INSTANTIATE_TEST_SUITE_P(Cases, FileLockNotAFileTest,
                         testing::Values(NotAFileCase{"PipeWriters", true, "writers"},
                                         NotAFileCase{"PipeOwnerOnly", true, "owner"},
                                         NotAFileCase{"FolderWriters", false, "writers"},
                                         NotAFileCase{"FolderOwnerOnly", false, "owner"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
