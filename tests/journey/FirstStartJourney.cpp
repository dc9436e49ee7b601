// First start: nobody is registered, so the main menu opens without a login and only user registration is
// usable; the operator registers the first user and logs in as that user.
#include <gmock/gmock.h>

#include "Journey.h"

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST_F(Journey, FirstStartRegistersTheFirstUserAndLogsIn) {
    StartProgram();
    WaitWindow("登録器 メインメニュー");

    Step("register the first user");
    Key({"F1", "F2", "F3", "F4"});  // usable only once someone is logged in: nothing opens
    Key({"F5"});
    WaitWindow("05:ユーザ登録");
    Key({"F3"});
    Type("opr1");
    Key({"Tab"});
    Type("pw-1");
    Key({"Tab"});
    Type("pw-1");
    Key({"F2"});
    Answer("更新");
    WaitFor("the user is not stored",
            [&] { return !Rows("MDB/KR7720RMT.MDB", "SELECT * FROM M_USER", {"USER_NAME"}).empty(); });
    Key({"Escape"});
    WaitGone("05:ユーザ登録");

    Step("log in as the new user");
    WaitWindow("登録器 メインメニュー");
    Key({"F7"});
    WaitWindow("99:ログイン");
    Type("opr1");
    Key({"Tab"});
    Type("pw-1");
    Key({"F1"});
    WaitGone("99:ログイン");

    Step("the terminal menu opens for the logged-in user");
    WaitWindow("登録器 メインメニュー");
    Key({"F1"});
    WaitWindow("01:送信機毎設定メニュー");
    Key({"Escape"});
    WaitGone("01:送信機毎設定メニュー");
    ExitProgram();

    const auto users = Rows("MDB/KR7720RMT.MDB", "SELECT * FROM M_USER",
                            {"USER_NAME", "USER_KENGEN", "USER_DSPFLG", "USER_PASS"});
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0][0], "opr1");
    EXPECT_EQ(users[0][1], "1") << "the first user may register";
    EXPECT_EQ(users[0][2], "1");
    EXPECT_THAT(users[0][3], StartsWith("$argon2id$")) << "the password is kept as its hash";
    const auto log = OperationLog();
    EXPECT_THAT(log, Contains("ユーザ登録|更新(ﾕｰｻﾞ:opr1)||正常|"));
    EXPECT_THAT(log, Contains(HasSubstr("ログイン|")));
    EXPECT_THAT(log, Contains(StartsWith("システム終了|")));
}
