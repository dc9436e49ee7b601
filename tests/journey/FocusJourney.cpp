// Screens that close themselves hand the input back to the screen beneath, as ESC does: the registration
// read/write screen refusing a write for a terminal without a card operation mode (its error box answered,
// the screen ends in the same handler) and the user screen ended without saving (its save question answered
// "いいえ", the screen ends in the same handler). After each, the menu beneath must take the next function
// key without a click. The window manager hands the input back on its own often enough that a fault shows
// only now and then, so each walk is repeated within one run.
#include "Journey.h"

namespace {

constexpr const char* kMainMenu = "登録器 メインメニュー";
constexpr const char* kMenu = "01:送信機毎設定メニュー";
constexpr const char* kReadWrite = "07:登録データ読込/書込";
constexpr const char* kEditor = "13:警備先情報登録 (";
constexpr const char* kUsers = "05:ユーザ登録";
constexpr int kTries = 10;

}  // namespace

class FocusJourney : public Journey {
  protected:
    // A terminal registered on the screens, which leaves its card operation mode "not set" (4); written by
    // cable, so that a write asks for no dial number.
    void StartWithNewTerminal() {
        SeedUser("opr", "pw", 1);
        SetSetting("COMM", "CommMode", "1");
        SetSetting("COMM", "PortNo", "5");
        StartProgram();
        LogIn("opr", "pw");
        RegisterAndSelectTerminal("71", "004455", "FOCUS", "0007");
        const auto mode = Rows("MDB/T71004455.mdb", "SELECT CARD_OPEMODE FROM M_KIHON", {"CARD_OPEMODE"});
        ASSERT_EQ(mode, (std::vector<std::vector<std::string>>{{"4"}}));
    }

    // The menu has the focus and a function key opens `screen` from it, with no click in between.
    void MenuKeyOpens(const std::string& key, const std::string& screen) {
        WaitWindow(kMenu);
        Key({key});
        WaitWindow(screen);
    }
};

TEST_F(FocusJourney, RefusedWriteHandsTheFocusBackToTheMenu) {
    StartWithNewTerminal();
    for (int i = 1; i <= kTries; ++i) {
        Step("try " + std::to_string(i) + ": a write refused for the card operation mode");
        MenuKeyOpens("F3", kReadWrite);
        Key({"F8"});
        Answer("エラー");
        WaitGone(kReadWrite);

        Step("try " + std::to_string(i) + ": F2 on the menu after the refused write");
        MenuKeyOpens("F2", kEditor);
        Key({"Escape"});
        WaitGone(kEditor);
    }
    WaitWindow(kMenu);
    Key({"Escape"});
    ExitProgram();
    EXPECT_TRUE(Rows("MDB/KR7720RMT.MDB", "SELECT LAST_WRITEDATE FROM M_TERMINFO WHERE LAST_WRITEDATE <> ''",
                     {"LAST_WRITEDATE"})
                    .empty())
        << "a refused write was stamped";
}

TEST_F(FocusJourney, UserScreenEndedAfterItsSaveQuestionHandsTheFocusBackToTheMainMenu) {
    SeedUser("opr", "pw", 1);
    StartProgram();
    LogIn("opr", "pw");
    for (int i = 1; i <= kTries; ++i) {
        Step("try " + std::to_string(i) + ": the user screen ended without saving a new user");
        WaitWindow(kMainMenu);
        Key({"F5"});
        WaitWindow(kUsers);
        Key({"F3"});
        Type("nobody");
        Key({"Escape"});
        WaitWindow("変更確認");
        Key({"Tab", "Return"});  // from "はい" to "いいえ": end without saving
        WaitGone(kUsers);
    }
    Step("F1 on the main menu after the last try");
    WaitWindow(kMainMenu);
    Key({"F1"});
    WaitWindow(kMenu);
    Key({"Escape"});
    ExitProgram();
    EXPECT_EQ(Rows("MDB/KR7720RMT.MDB", "SELECT USER_NAME FROM M_USER", {"USER_NAME"}),
              (std::vector<std::vector<std::string>>{{"opr"}}))
        << "a user the operator chose not to save was saved";
}
