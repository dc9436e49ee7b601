/*
 * Tests of os::NamedSemaphore: the first open creates the semaphore with its count and later opens
 * share it, waits end when posted or on a time limit, the peer's "sem-post" posts from another
 * process, the object is owner-only, and removal makes the next open start afresh. These
 * semaphores are kernel-wide rather than inside the per-test runtime folder, so SetUp takes a name
 * built from the test name and process id, and TearDown removes it.
 */
#include "platform/os/NamedSemaphore.h"

#include <sys/stat.h>

#include "OsTestSupport.h"
#include "platform/os/Process.h"
#include "platform/os/RuntimeFolder.h"

namespace {

class NamedSemaphoreTest : public ostest::RuntimeTest {
  protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        name_ = UniqueName("NXDLSEMAPHORE_Quoril");
    }
    void TearDown() override {
        // Needed because closing never removes the semaphore, so it would otherwise outlive the
        // run.
        os::NamedSemaphore::Remove(name_);
        RuntimeTest::TearDown();
    }
    std::string name_;
};

TEST_F(NamedSemaphoreTest, FirstOpenCreatesLaterOpensShare) {
    os::NamedSemaphore a(name_, 1);
    ASSERT_TRUE(a.IsOpen());
    EXPECT_TRUE(a.Created());
    // The 5 is ignored: the count stays the 1 from the first open, so b takes that unit and a then
    // finds nothing left.
    os::NamedSemaphore b(name_, 5);  // the count of an existing semaphore is kept
    ASSERT_TRUE(b.IsOpen());
    EXPECT_FALSE(b.Created());
    EXPECT_TRUE(b.TryWait());
    EXPECT_FALSE(a.TryWait());
    EXPECT_TRUE(a.Post());
    EXPECT_TRUE(b.Wait());
}

TEST_F(NamedSemaphoreTest, WaitTimesOut) {
    os::NamedSemaphore s(name_, 0);
    const std::uint32_t start = os::TickCount();
    EXPECT_FALSE(s.Wait(80));
    const std::uint32_t waited = os::TicksElapsed(start, os::TickCount());
    // The lower bound is 70 rather than 80 to leave room for the tick clock's granularity.
    EXPECT_GE(waited, 70u);
    EXPECT_LT(waited, 5000u);
}

TEST_F(NamedSemaphoreTest, PostFromAnotherProcessWakesTheWaiter) {
    os::NamedSemaphore s(name_, 0);
    ASSERT_TRUE(s.IsOpen());
    EXPECT_FALSE(s.TryWait());
    // The peer opens the same name with count 0; since the semaphore exists, it shares it rather
    // than creating a new one, and posts once.
    EXPECT_EQ(os::Process::Run(ostest::PeerPath(), {"sem-post", name_}), 0);
    EXPECT_TRUE(s.Wait(10000));
    EXPECT_FALSE(s.TryWait());
}

TEST_F(NamedSemaphoreTest, ObjectIsOwnerOnly) {
    os::NamedSemaphore s(name_, 0);
    ASSERT_TRUE(s.IsOpen());
    struct stat st {};
    // Linux keeps POSIX named semaphores in /dev/shm as "sem." followed by the name without its
    // leading '/', which KernelObjectName puts first.
    ASSERT_EQ(stat(("/dev/shm/sem." + os::KernelObjectName(name_).substr(1)).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(NamedSemaphoreTest, RemoveLetsTheNextOpenStartAfresh) {
    {
        os::NamedSemaphore s(name_, 0);
        EXPECT_TRUE(s.Created());
    }
    {
        os::NamedSemaphore s(name_, 0);
        EXPECT_FALSE(s.Created());  // closing does not remove it
    }
    EXPECT_TRUE(os::NamedSemaphore::Remove(name_));
    // The second removal finds nothing and reports false.
    EXPECT_FALSE(os::NamedSemaphore::Remove(name_));
    os::NamedSemaphore s(name_, 1);
    EXPECT_TRUE(s.Created());
    EXPECT_TRUE(s.TryWait());
}

TEST_F(NamedSemaphoreTest, OddNamesAreMadeSafe) {
    // A slash, "..", a space and non-ASCII text: opening and removing with the same odd name must
    // map it the same way both times.
    const std::string odd = name_ + "/../登録器 x";
    os::NamedSemaphore s(odd, 0);
    EXPECT_TRUE(s.IsOpen());
    EXPECT_TRUE(os::NamedSemaphore::Remove(odd));
}

}  // namespace
