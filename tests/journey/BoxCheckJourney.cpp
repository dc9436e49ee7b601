// The error-box check of the journeys (AnswerUnlessError) on a box that stands over three of the program's
// windows: the terminal selection, opened from the terminal menu over the main menu, refuses a new terminal
// saved without its ID and name with an error box captioned 確認, and asks with a question of that caption
// whether the entry is to be dropped. The check must fail the step at the first and let the second pass.
#include "Journey.h"

namespace {

constexpr const char* kSelection = "06:送信機選択設定";

}  // namespace

TEST_F(Journey, ErrorBoxCheckTellsARefusedEntryFromAQuestionOfTheSameCaption) {
    SeedUser("opr", "pw", 1);
    StartProgram();
    LogIn("opr", "pw");

    Step("open the terminal selection and start a new terminal");
    Key({"F1"});
    WaitWindow("01:送信機毎設定メニュー");
    Key({"F1"});
    WaitWindow(kSelection);
    Key({"F3"});
    Type("34");  // the ID's first part only

    Step("save it without the rest of its ID and its name: the refusal is an error box");
    Key({"F2"});
    // The check fails the step (it says so and takes screenshots); the box is then answered by hand.
    ASSERT_THROW(AnswerUnlessError("確認"), JourneyFailure);
    const std::string refusal = ActiveWindow();
    Key({"Return"});
    WaitFor("the refusal did not go", [&] { return ActiveWindow() != refusal; });

    Step("drop the entry: the question is no error box");
    WaitWindow(kSelection);
    Key({"Escape"});
    AnswerUnlessError("確認", "y");
    Key({"Escape"});
    WaitGone(kSelection);
    WaitWindow("01:送信機毎設定メニュー");
    Key({"Escape"});
    ExitProgram();

    EXPECT_TRUE(Rows("MDB/KR7720RMT.MDB", "SELECT TERM_ID FROM M_TERMINFO", {"TERM_ID"}).empty());
}
