#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "app/CLoginDlg.h"
#include "core/HelpPage.h"
#include "tests/app/shell/ShellFixture.h"

namespace {

class HelpPageTest : public ShellFixture {};

TEST_F(HelpPageTest, OnlyScreensWithPagesLookForTheirFile) {
    EXPECT_EQ(HelpPagePath(4), ProgramFolder + "HELP/04.html");
    EXPECT_EQ(HelpPagePath(99), ProgramFolder + "HELP/99.html");
    for (const int screen : {0, 1, 13, 39, 98, 100}) {
        OpenHelpPage(nullptr, screen);
    }
    EXPECT_TRUE(script_.Calls().empty());
    for (const int screen : {2, 12, 14, 38, 99}) {
        OpenHelpPage(nullptr, screen);
    }
    ASSERT_EQ(script_.Calls().size(), 5u);
    for (const auto& call : script_.Calls()) {
        EXPECT_EQ(call.text, "ヘルプファイルがありません");
        EXPECT_EQ(call.caption, "ヘルプファイル確認");
        EXPECT_EQ(call.icon, ui::mb::IconError);
    }
}

// The pages are the program's own: found beside the program file, never in a data folder kept apart, whatever
// that folder holds.
TEST_F(HelpPageTest, PagesAreFoundBesideTheProgramNotInTheDataFolder) {
    const std::string program = folder_.Path("program") + "/";
    const std::string data = folder_.Path("data") + "/";
    folder_.Write("data/HELP/04.html", "<html><body>placed in the data folder</body></html>\n");
    ProgramFolder = program;
    AppFolder = data;
    EXPECT_EQ(HelpPagePath(4), program + "HELP/04.html");
    OpenHelpPage(nullptr, 4);
    ASSERT_EQ(script_.Calls().size(), 1u);
    EXPECT_EQ(script_.Calls()[0].text, "ヘルプファイルがありません");
}

// F12 on a screen whose page is there, with an xdg-open first in PATH that exits with `exitCode` (none at all
// with -1): a page no program could show is named in a box, so that the operator can open it by hand.
struct HandlerCase {
    const char* name;
    int exitCode;
    const char* reason;  // the last line of the box; nullptr: no box
};

const HandlerCase kHandlers[] = {
    {"ShowsThePage", 0, nullptr},
    {"FindsNoBrowser", 3, "（xdg-open: a required tool could not be found）"},
    {"FailsToShowIt", 4, "（xdg-open: the action failed）"},
    {"IsNotInstalled", -1, "（xdg-open: No such file or directory）"},
};

class HelpHandler : public HelpPageTest, public testing::WithParamInterface<HandlerCase> {
  protected:
    void SetUp() override {
        HelpPageTest::SetUp();
        const char* path = std::getenv("PATH");
        oldPath_ = path != nullptr ? path : "";
        const std::string bin = folder_.Path("bin");
        std::filesystem::create_directories(bin);
        if (GetParam().exitCode >= 0) {
            folder_.Write("bin/xdg-open", "#!/bin/sh\nexit " + std::to_string(GetParam().exitCode) + "\n");
            ::chmod(folder_.Path("bin/xdg-open").c_str(), 0755);
        }
        ::setenv("PATH", bin.c_str(), 1);
        folder_.Write("HELP/99.html", "<html><body>ログイン</body></html>\n");
        ASSERT_EQ(CDbAccess::ConnectSystemDb(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", oldPath_.c_str(), 1);
        HelpPageTest::TearDown();
    }
    std::string oldPath_;
};

TEST_P(HelpHandler, APageNoProgramCouldShowIsNamed) {
    RunScreen<CLoginDlg>([](ui::Dialog& d) { ui::test::PressKey(d, ui::Key::F12); });
    if (GetParam().reason == nullptr) {
        EXPECT_TRUE(script_.Calls().empty());
        return;
    }
    ASSERT_EQ(script_.Calls().size(), 1u);
    EXPECT_EQ(script_.Calls()[0].text, "ヘルプファイル " + folder_.Path("HELP/99.html") +
                                           " を表示できません。\nブラウザなどで直接開いてください。\n" +
                                           GetParam().reason);
    EXPECT_EQ(script_.Calls()[0].caption, "ヘルプファイル確認");
    EXPECT_EQ(script_.Calls()[0].icon, ui::mb::IconError);
}

INSTANTIATE_TEST_SUITE_P(Table, HelpHandler, testing::ValuesIn(kHandlers),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
