// Starts the program refuses, as a member meets them: a misspelt option, a data folder without the management
// database, a runtime folder another user owns. Each shows its error box, ends once the box is answered, and
// ends with the status a script that starts the program reads (2 for the command line, 1 for the rest); what
// standard error says is looked at in the program's output.
#include <gmock/gmock.h>
#include <unistd.h>

#include <filesystem>

#include "Journey.h"

using ::testing::HasSubstr;

namespace {

namespace fs = std::filesystem;

// The user the runtime folder is given to: nobody.
constexpr uid_t kOtherUser = 65534;

}  // namespace

TEST_F(Journey, ARefusedStartEndsWithItsStatus) {
    const std::string empty = Folder("empty");
    fs::create_directories(empty);
    const std::string othersRun = Folder("others-run");
    fs::create_directories(othersRun + "/quilmar");
    fs::permissions(othersRun + "/quilmar", fs::perms::owner_all, fs::perm_options::replace);
    const bool othersFolder =
        ::geteuid() == 0 && ::chown((othersRun + "/quilmar").c_str(), kOtherUser, -1) == 0;

    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> env;
        int status;
        std::string told;  // on standard error; empty: not looked at
    };
    const Case cases[] = {
        {"a misspelt option",
         {"--data-foler", Data()},
         {},
         2,
         "起動オプション --data-foler は使用できません。"},
        {"a data folder without the management database",
         {"--data-folder", empty},
         {},
         1,
         "端末管理ＭＤＢがありません。\nデータフォルダ: " + empty + "/"},
        {"a runtime folder of another user", {}, {"XDG_RUNTIME_DIR=" + othersRun}, 1, ""},
    };
    for (const Case& c : cases) {
        if (!othersFolder && !c.env.empty()) {
            std::printf("[journey] skipped (not root): %s\n", c.name);
            continue;
        }
        Step(std::string("start with ") + c.name);
        const std::size_t outputBefore = ReadFile(Folder("quilmar.log")).size();
        StartProgramWith(c.args, c.env);
        const std::string box = WaitWindow("登録器");
        if (!ShowsErrorIcon(box)) {
            Fail("the box of the refused start is no error box");
        }
        Key({"Return"});
        WaitGone("登録器");
        EXPECT_EQ(ProgramExitStatus(), c.status) << c.name;
        if (!c.told.empty()) {
            EXPECT_THAT(ReadFile(Folder("quilmar.log")).substr(outputBefore), HasSubstr(c.told)) << c.name;
        }
    }
    EXPECT_TRUE(fs::is_empty(empty)) << "nothing is made in a folder without the management database";
    EXPECT_FALSE(fs::exists(Data("OPE/OPE.LOG"))) << "no start was logged";
}
