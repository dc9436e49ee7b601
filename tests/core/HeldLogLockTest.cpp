// Two operators of a team on one data folder: B's program holds the operation log's lock (an fcntl write lock
// of OPE/.OPE.LOG.lock, as every writer of the log takes it) longer than an append waits for it, while A's
// program logs operations. A's entries wait for the lock as long as B keeps it and go in once he lets go, in
// order with their own time; an exit while he still keeps it ends within its ten seconds and tells what it
// could not write.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "core/AppState.h"
#include "core/OpeLogLine.h"
#include "core/OperationLog.h"
#include "core/TimeStamp.h"
#include "platform/os/Clock.h"
#include "platform/os/FileLock.h"
#include "platform/text/Text.h"
#include "tests/support/FixedClock.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/OtherUser.h"
#include "tests/support/TempProgramFolder.h"

namespace {

using std::chrono::steady_clock;

// Longer than an append waits for the lock (ten seconds), after which an entry used to be dropped.
constexpr auto kHold = std::chrono::seconds(16);

class HeldLogLockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!testuser::CanSwitch()) {
            GTEST_SKIP() << testuser::kCannotSwitch;
        }
        Settings = AppSettings{};
        // The data folder given to the team as the README sets one up, with A's log of two entries in it.
        ASSERT_TRUE(testuser::ShareWithTeam(folder_.Root().string()));
        ASSERT_EQ(::mkdir(folder_.Path("OPE").c_str(), 0), 0);
        ASSERT_EQ(::chmod(folder_.Path("OPE").c_str(), 02770), 0);
        ASSERT_EQ(::chown(folder_.Path("OPE").c_str(), testuser::kOperatorA, testuser::kTeam), 0);
        seeded_ = Entry("seed-1", 2031, 1) + Entry("seed-2", 2031, 2);
        folder_.Write("OPE/OPE.LOG", seeded_);
        ASSERT_EQ(::chown(folder_.Path("OPE/OPE.LOG").c_str(), testuser::kOperatorA, testuser::kTeam), 0);
        ASSERT_EQ(::chmod(folder_.Path("OPE/OPE.LOG").c_str(), 0660), 0);
    }

    // An entry of A's, and its line when made on that day of April at 13:52:08.
    static OpeLogEntry Made(const std::string& detail) {
        OpeLogEntry e;
        e.Kind = OpeLogin;
        e.Detail = detail;
        e.Operator = "opa";
        return e;
    }
    static std::string Entry(const std::string& detail, int year, int day) {
        const FixedClock clock(year, 4, day, 13, 52, 8);
        return OpeLogLine::Build(Made(detail), LocalNow());
    }

    // B: takes the log's lock as his program does, says so, keeps it until `until` holds (checked every 50
    // ms, for two minutes at most), then lets go and says so.
    ForkedChild HoldLock(const std::function<bool()>& until) {
        return ForkedChild([this, until]() -> int {
            if (!testuser::Become(testuser::kOperatorB, folder_.Root().string())) {
                return 9;
            }
            os::FileLock lock(folder_.Path("OPE/.OPE.LOG.lock"), folder_.Path("OPE/OPE.LOG"));
            if (!lock.TryLock()) {
                return 2;
            }
            Mark("held");
            os::PollUntil(120000, 50, until);
            lock.Unlock();
            Mark("let-go");
            return 0;
        });
    }

    void Mark(const std::string& name) const {
        const int fd = ::open(folder_.Path(name).c_str(), O_WRONLY | O_CREAT, 0666);
        ::close(fd);
    }
    bool Marked(const std::string& name) const { return folder_.Exists(name); }
    std::string Log() const { return folder_.Read("OPE/OPE.LOG"); }

    TempProgramFolder folder_;
    std::string seeded_;
};

// A logs in while B holds the lock past an append's wait: the entry is shown by the history the whole time,
// goes in once B lets go, once, with the time it was made.
TEST_F(HeldLogLockTest, AnEntryWaitsForTheLockAsLongAsAnotherMemberKeepsIt) {
    const auto since = steady_clock::now();
    ForkedChild b = HoldLock([since] { return steady_clock::now() - since >= kHold; });
    ForkedChild a([this]() -> int {
        if (!testuser::Become(testuser::kOperatorA, folder_.Root().string())) {
            return 9;
        }
        if (!os::PollUntil(10000, 10, [this] { return Marked("held"); })) {
            return 2;
        }
        {
            const FixedClock clock(2031, 4, 27, 13, 52, 8);
            const OpeLogEntry login = Made("login");
            WriteOperationLog(&login);
        }
        const std::string login = Entry("login", 2031, 27);
        // Shown by the history, after the log's entries, for as long as B keeps the lock.
        while (!Marked("let-go")) {
            if (ReadOperationLog() != seeded_ + login) {
                return 3;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return os::PollUntil(10000, 10, [this, &login] { return Log() == seeded_ + login; }) ? 0 : 4;
    });
    ASSERT_TRUE(a.Started() && b.Started());
    EXPECT_EQ(b.Wait(60000), 0);
    EXPECT_EQ(a.Wait(30000), 0) << "3: the history lost the entry; 4: it never went in";
    EXPECT_EQ(Log(), seeded_ + Entry("login", 2031, 27));
}

// A ends with six entries queued while B keeps the lock: the exit waits ten seconds in all, not ten a piece,
// writes none of them (not even once B lets go) and tells once, with their count, on standard error and in
// the debug log that it could not write them, then each of them.
TEST_F(HeldLogLockTest, AnExitWithEntriesQueuedEndsWithinItsWaitAndTellsWhatItCouldNotWrite) {
    constexpr int kQueued = 6;
    const std::string errors = folder_.Path("a-stderr.txt");
    ForkedChild b = HoldLock([this] { return Marked("a-ended"); });
    ForkedChild a([&]() -> int {
        const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (err < 0 || ::dup2(err, STDERR_FILENO) < 0 ||
            !testuser::Become(testuser::kOperatorA, folder_.Root().string())) {
            return 99;
        }
        Settings.TraceLog = 1;
        if (!os::PollUntil(10000, 10, [this] { return Marked("held"); })) {
            return 98;
        }
        const FixedClock clock(2031, 4, 27, 13, 52, 8);
        for (int i = 1; i <= kQueued; ++i) {
            const OpeLogEntry e = Made("queued-" + std::to_string(i));
            WriteOperationLog(&e);
        }
        const auto start = steady_clock::now();
        RotateOperationLog();
        // The seconds the exit took.
        return static_cast<int>(
            std::chrono::duration_cast<std::chrono::seconds>(steady_clock::now() - start).count());
    });
    ASSERT_TRUE(a.Started() && b.Started());
    const int seconds = a.Wait(40000);
    Mark("a-ended");
    EXPECT_EQ(b.Wait(10000), 0);
    EXPECT_GE(seconds, 9) << "gave up before its wait";
    EXPECT_LE(seconds, 15) << "-1: still waiting after 40 s";
    EXPECT_EQ(Log(), seeded_) << "an entry given up went in after all";

    const std::string told = folder_.Read("a-stderr.txt");
    const std::string debug = text::FromCp932(folder_.Read("DBGLog20310427.LOG"));
    const std::string summary =
        OperationLogPath() + " に書き込めませんでした（ほかのプログラムがロックを放しませんでした）: 6 行\n";
    EXPECT_NE(told.find(summary), std::string::npos) << told;
    EXPECT_EQ(told.find(OperationLogPath(), told.find(summary) + 1), std::string::npos)
        << "told once " << told;
    for (int i = 1; i <= kQueued; ++i) {
        const std::string detail = "queued-" + std::to_string(i);
        EXPECT_NE(told.find("2031/04/27 13:52:08 ログイン " + detail + " 正常 opa"), std::string::npos)
            << told;
        EXPECT_NE(debug.find(detail), std::string::npos) << debug;
    }
}

}  // namespace
