// Two members' programs on one data folder: while the other program holds the operation log's lock (it writes
// or trims the log), this operator logs in and works on; the windows answer at once, and the entries made
// meanwhile go into the log once the lock is let go, in the order they were made.
#include <gmock/gmock.h>

#include "Journey.h"
#include "platform/os/FileLock.h"

using ::testing::ElementsAre;
using ::testing::StartsWith;

TEST_F(Journey, EntriesMadeWhileAnotherProgramHoldsTheLogsLockGoInAfterIt) {
    SeedUser("opr", "pw", 1);
    StartProgram();
    WaitFor("the start's entry", [&] { return OperationLog().size() == 1; });

    Step("another program takes the operation log's lock");
    // This process stands for the other member's program: it takes the lock as every writer of the log does.
    os::FileLock other(Data("OPE/.OPE.LOG.lock"), Data("OPE/OPE.LOG"));
    ASSERT_TRUE(other.TryLock());

    LogIn("opr", "pw");
    Step("the operation history while the lock is held");
    Key({"F2"});
    WaitWindow("02:操作履歴");
    Key({"Escape"});
    WaitGone("02:操作履歴");
    WaitWindow("登録器 メインメニュー");
    EXPECT_EQ(OperationLog().size(), 1u) << "an entry went in while another program held the lock";

    Step("the other program lets go");
    other.Unlock();
    WaitFor("the login's entry", [&] { return OperationLog().size() == 2; });
    ExitProgram();
    EXPECT_THAT(OperationLog(), ElementsAre(StartsWith("システム起動|"), StartsWith("ログイン|"),
                                            StartsWith("システム終了|")));
}
