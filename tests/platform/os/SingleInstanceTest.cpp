// The single-instance lock across real processes, including one that is killed and cannot clean up.
#include "platform/os/SingleInstance.h"

#include <sys/stat.h>

#include <csignal>

#include "OsTestSupport.h"
#include "platform/os/Process.h"
#include "platform/os/RuntimeFolder.h"

namespace {

using SingleInstanceTest = ostest::RuntimeTest;

// The peer exits 1 when the lock of that name is held and 0 when it could take it. Another name is
// not blocked, and after Release the same name is free.
TEST_F(SingleInstanceTest, SecondInstanceInAnotherProcessIsRefused) {
    os::SingleInstance first("hPrevKR7720RmtPc");
    ASSERT_TRUE(first.TryAcquire());
    EXPECT_TRUE(first.IsAcquired());
    EXPECT_EQ(os::Process::Run(ostest::PeerPath(), {"try-instance", "hPrevKR7720RmtPc"}), 1);
    EXPECT_EQ(os::Process::Run(ostest::PeerPath(), {"try-instance", "another-program"}), 0);
    first.Release();
    EXPECT_EQ(os::Process::Run(ostest::PeerPath(), {"try-instance", "hPrevKR7720RmtPc"}), 0);
}

TEST_F(SingleInstanceTest, InstanceKilledWithSigkillLeavesTheLockFree) {
    // The peer writes this file once it holds the lock, so the checks below do not race its start.
    const std::string ready = dir_ + "/ready";
    os::Process peer;
    ASSERT_TRUE(peer.Start(ostest::PeerPath(), {"hold-instance", "hPrevKR7720RmtPc", ready}));
    ASSERT_TRUE(ostest::WaitForFile(ready));

    os::SingleInstance second("hPrevKR7720RmtPc");
    EXPECT_FALSE(second.TryAcquire());
    EXPECT_EQ(os::Process::Run(ostest::PeerPath(), {"try-instance", "hPrevKR7720RmtPc"}), 1);

    // SIGKILL ends the peer without any cleanup. Signal reporting SIGKILL shows it died by the
    // signal, not by an exit.
    ASSERT_TRUE(peer.Kill(SIGKILL));
    ASSERT_TRUE(peer.Wait(10000));
    EXPECT_EQ(peer.Signal(), SIGKILL);

    EXPECT_TRUE(second.TryAcquire());  // nothing left behind by the killed instance
    // This process now holds the lock, so the peer is refused again.
    EXPECT_EQ(os::Process::Run(ostest::PeerPath(), {"try-instance", "hPrevKR7720RmtPc"}), 1);
}

TEST_F(SingleInstanceTest, SecondObjectInTheSameProcessIsRefused) {
    os::SingleInstance a("app"), b("app");
    EXPECT_TRUE(a.TryAcquire());
    // The holder may ask again and still succeeds. A second object in the same process is refused,
    // so the lock keeps out objects, not just processes.
    EXPECT_TRUE(a.TryAcquire());  // asking again while holding it
    EXPECT_FALSE(b.TryAcquire());
}

TEST_F(SingleInstanceTest, LockFileIsOwnerOnly) {
    os::SingleInstance a("app");
    ASSERT_TRUE(a.TryAcquire());
    struct stat st {};
    ASSERT_EQ(stat(os::RuntimePath("app", ".lock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SingleInstanceTest, RefusedWhenTheRuntimeFolderIsOpenToOthers) {
    ASSERT_FALSE(os::RuntimeFolder().empty());
    // With the runtime folder open to others, acquiring fails with Unavailable, not HeldByAnother,
    // and CheckRuntimeFolder names that folder and the fault.
    ASSERT_EQ(chmod((dir_ + "/quilmar").c_str(), 0755), 0);
    os::SingleInstance a("app");
    EXPECT_FALSE(a.TryAcquire());
    EXPECT_EQ(a.Acquire(), os::SingleInstance::Outcome::Unavailable) << "not another instance";
    const os::RuntimeFolderCheck check = os::CheckRuntimeFolder();
    EXPECT_EQ(check.path, dir_ + "/quilmar");
    EXPECT_EQ(check.fault, os::FolderFault::OpenToOthers);
}

TEST_F(SingleInstanceTest, OutcomeTellsAnotherHolderFromNoLock) {
    os::SingleInstance a("app"), b("app");
    EXPECT_EQ(a.Acquire(), os::SingleInstance::Outcome::Acquired);
    EXPECT_EQ(b.Acquire(), os::SingleInstance::Outcome::HeldByAnother);
    // A folder standing at the lock file's path makes acquiring fail as Unavailable, which is told
    // apart from another holder.
    ASSERT_EQ(mkdir((dir_ + "/quilmar/other.lock").c_str(), 0700), 0);
    os::SingleInstance c("other");  // a folder where its lock file should be
    EXPECT_EQ(c.Acquire(), os::SingleInstance::Outcome::Unavailable);
}

}  // namespace
