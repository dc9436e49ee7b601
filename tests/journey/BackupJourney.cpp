// A terminal backed up to CSV files, deleted, and restored from them: its list row and its registration
// come back as they were.
#include <gmock/gmock.h>

#include <filesystem>

#include "Journey.h"
#include "platform/sql/Sql.h"

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

constexpr const char* kScreen = "03:バックアップ／リストア";

}  // namespace

TEST_F(Journey, BackupDeleteAndRestoreATerminal) {
    SeedUser("opr", "pw", 1);
    std::filesystem::create_directories(Folder("backup"));
    StartProgram();
    LogIn("opr", "pw");
    // The ID is given in two parts, 34 and 567890, and the asserts below find it joined as
    // 34567890 with tenant 0002.
    RegisterAndSelectTerminal("34", "567890", "BACKUP", "0002");
    {
        // A phone number that is not a default goes into the terminal's own database, so the
        // restored copy can only match if the backup carried it.
        sql::Connection term;
        term.Open(Program("MDB/T34567890.mdb"));
        term.Execute("UPDATE M_KIHON SET TELNO = '0398765432'");
    }
    // The snapshot is taken before the backup, to be compared with the restored rows at the end.
    const auto kihonBefore =
        Rows("MDB/T34567890.mdb", "SELECT * FROM M_KIHON", {"TERM_ID", "BUKKEN_NAME", "TELNO"});
    Key({"Escape"});

    Step("back the terminal up");
    WaitWindow("登録器 メインメニュー");
    Key({"F3"});
    WaitWindow(kScreen);
    TickFirstTerminalOfFolder(Folder("backup"));
    Key({"F2"});
    AnswerUnlessError("バックアップ");
    Key({"Escape"});
    WaitGone(kScreen);

    Step("delete the terminal");
    WaitWindow("登録器 メインメニュー");
    Key({"F1"});
    WaitWindow("01:送信機毎設定メニュー");
    Key({"F1"});
    WaitWindow("06:送信機選択設定");
    Key({"F4"});
    Answer("削除", "y");
    // The deletion is judged by the list database emptying, not by a window, since no window marks
    // its end.
    WaitFor("the terminal was not deleted",
            [&] { return Rows("MDB/KR7720RMT.MDB", "SELECT TERM_ID FROM M_TERMINFO", {"TERM_ID"}).empty(); });
    Key({"Escape"});
    WaitWindow("01:送信機毎設定メニュー");
    Key({"Escape"});

    Step("restore the terminal");
    WaitWindow("登録器 メインメニュー");
    Key({"F3"});
    WaitWindow(kScreen);
    // The screen's first choice is backup, so one move to the right selects restore before the
    // same folder is ticked.
    Key({"Right"});  // the restore choice
    TickFirstTerminalOfFolder(Folder("backup"));
    Key({"F2"});
    // Restore asks a question, answered yes, and then shows a notice; each is checked not to be an
    // error box.
    AnswerUnlessError("リストア", "y");
    AnswerUnlessError("リストア");
    Key({"Escape"});
    WaitGone(kScreen);
    ExitProgram();

    const auto list =
        Rows("MDB/KR7720RMT.MDB", "SELECT * FROM M_TERMINFO", {"TERM_ID", "TERM_NAME", "TENANTO_ID"});
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0][0], "34567890");
    EXPECT_EQ(list[0][1], "BACKUP");
    EXPECT_EQ(list[0][2], "0002");
    // The whole basic record, phone number included, must equal the snapshot taken before the
    // backup.
    EXPECT_EQ(Rows("MDB/T34567890.mdb", "SELECT * FROM M_KIHON", {"TERM_ID", "BUKKEN_NAME", "TELNO"}),
              kihonBefore);
    const auto log = OperationLog();
    EXPECT_THAT(log, Contains(HasSubstr("削除(送信機ID:34567890)")));
}
