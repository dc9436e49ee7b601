// Two members' programs on one data folder: while the other program holds the operation log's lock (it writes
// or trims the log, or keeps it), this operator logs in and works on; the windows answer at once, and the
// entries made meanwhile go into the log once the lock is let go, in the order they were made, however long
// that takes. An exit while the lock is still held ends within its wait and says what it could not write.
#include <gmock/gmock.h>

#include <chrono>

#include "Journey.h"
#include "platform/os/FileLock.h"

using std::chrono::steady_clock;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// Longer than a write waits for the lock (ten seconds), after which an entry used to be dropped.
constexpr auto kHold = std::chrono::seconds(15);

}  // namespace

TEST_F(Journey, EntriesMadeWhileAnotherProgramHoldsTheLogsLockGoInAfterIt) {
    SeedUser("opr", "pw", 1);
    StartProgram();
    WaitFor("the start's entry", [&] { return OperationLog().size() == 1; });

    Step("another program takes the operation log's lock");
    // This process stands for the other member's program: it takes the lock as every writer of the log does.
    os::FileLock other(Data("OPE/.OPE.LOG.lock"), Data("OPE/OPE.LOG"));
    ASSERT_TRUE(other.TryLock());
    const auto held = steady_clock::now();

    LogIn("opr", "pw");
    Step("the operation history while the lock is held");
    Key({"F2"});
    WaitWindow("02:操作履歴");
    Key({"Escape"});
    WaitGone("02:操作履歴");
    WaitWindow("登録器 メインメニュー");

    Step("the other program keeps the lock past the time a write waits for it");
    WaitFor(
        "the hold to outlast a write's wait", [&] { return steady_clock::now() - held >= kHold; },
        static_cast<int>(std::chrono::milliseconds(kHold).count()) + 5000);
    EXPECT_EQ(OperationLog().size(), 1u) << "an entry went in while another program held the lock";

    Step("the other program lets go");
    other.Unlock();
    WaitFor("the login's entry", [&] { return OperationLog().size() == 2; });
    ExitProgram();
    EXPECT_THAT(OperationLog(), ElementsAre(StartsWith("システム起動|"), StartsWith("ログイン|"),
                                            StartsWith("システム終了|")));
}

TEST_F(Journey, AnExitWhileAnotherProgramKeepsTheLogsLockEndsWithinItsWaitAndSaysWhatItCouldNotWrite) {
    SeedUser("opr", "pw", 1);
    StartProgram();
    WaitFor("the start's entry", [&] { return OperationLog().size() == 1; });

    Step("another program takes the operation log's lock and keeps it");
    os::FileLock other(Data("OPE/.OPE.LOG.lock"), Data("OPE/OPE.LOG"));
    ASSERT_TRUE(other.TryLock());
    LogIn("opr", "pw");

    // The login's and the end's entries wait for the lock: the exit waits ten seconds for them in all, not
    // ten for each and ten more for the trim (which the journey's wait for the end would not see through).
    const auto ending = steady_clock::now();
    ExitProgram();
    EXPECT_LT(steady_clock::now() - ending, std::chrono::seconds(20));
    EXPECT_THAT(OperationLog(), ElementsAre(StartsWith("システム起動|")));
    const std::string told = ReadFile(Folder("quilmar.log"));
    EXPECT_THAT(told, HasSubstr("に書き込めませんでした"));
    EXPECT_THAT(told, HasSubstr(" ログイン "));
    EXPECT_THAT(told, HasSubstr(" システム終了 "));
    other.Unlock();
}
