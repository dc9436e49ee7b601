// A view-only user looks at a guard destination in the registration editor: the destination's node, its
// read-only tenant ID field and another node of the tree clicked, then the editor closed. Nothing asks about
// changes and nothing is written: the destination's and the terminal's update stamps stay, and no update is
// logged.
#include <gmock/gmock.h>

#include "Journey.h"
#include "platform/sql/Sql.h"

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

constexpr const char* kEditor = "13:警備先情報登録 (";
constexpr const char* kChangeQuestion = "変更確認";
constexpr const char* kOldStamp = "20240305101112";
// Points inside the editor's window: the node "01-LOOK" of the tree, the tenant ID field of its page and the
// node "共用部設定".
constexpr int kGuard01X = 118, kGuard01Y = 59;
constexpr int kTenantX = 453, kTenantY = 110;
constexpr int kSharedAreaX = 128, kSharedAreaY = 74;

}  // namespace

class ViewOnlyJourney : public Journey {
  protected:
    // The update stamp of guard destination 01 and the guard-destination stamp of the terminal.
    std::vector<std::vector<std::string>> Stamps() const {
        std::vector<std::vector<std::string>> stamps = Rows(
            "MDB/T45678901.mdb", "SELECT \"UPDATE\" FROM M_KEIBISAKI WHERE KEIBISAKI_NO = '01'", {"UPDATE"});
        const auto list = Rows("MDB/KR7720RMT.MDB", "SELECT LAST_UPDATE2 FROM M_TERMINFO", {"LAST_UPDATE2"});
        stamps.insert(stamps.end(), list.begin(), list.end());
        return stamps;
    }
};

TEST_F(ViewOnlyJourney, ClickingThroughAGuardDestinationWritesNothing) {
    SeedUser("opr", "pw", 1);
    SeedUser("viewer", "vw", 0);
    StartProgram();
    LogIn("opr", "pw");
    RegisterAndSelectTerminal("45", "678901", "LOOK", "0007");
    Key({"Escape"});
    WaitWindow("登録器 メインメニュー");
    {
        sql::Connection term;
        term.Open(Program("MDB/T45678901.mdb"));
        term.Execute(std::string("UPDATE M_KEIBISAKI SET \"UPDATE\" = '") + kOldStamp + "'");
        sql::Connection list;
        list.Open(Program("MDB/KR7720RMT.MDB"));
        list.Execute(std::string("UPDATE M_TERMINFO SET LAST_UPDATE2 = '") + kOldStamp + "'");
    }
    const auto stamps = Stamps();
    ASSERT_EQ(stamps, (std::vector<std::vector<std::string>>{{kOldStamp}, {kOldStamp}}));

    Step("log in again as a view-only user");
    Key({"F7"});
    LogIn("viewer", "vw");
    Key({"F1"});
    WaitWindow("01:送信機毎設定メニュー (");
    Key({"F2"});
    const std::string editor = WaitWindow(kEditor);

    Step("click guard destination 01, its tenant ID and another node of the tree");
    Click(editor, kGuard01X, kGuard01Y);
    Click(editor, kTenantX, kTenantY);
    Click(editor, kSharedAreaX, kSharedAreaY);
    WaitWindow(kEditor);

    Step("close the editor");
    Key({"Escape"});
    WaitFor("the editor did not close (ESC went to a question about changes, or nowhere)", [&] {
        if (Shown(kChangeQuestion))
            Fail("the editor asks about changes that nobody made");
        return !Shown(kEditor);
    });
    WaitWindow("01:送信機毎設定メニュー (");
    Key({"Escape"});
    ExitProgram();

    EXPECT_EQ(Stamps(), stamps);
    EXPECT_THAT(OperationLog(), Not(Contains(HasSubstr("警備先更新"))));
}
