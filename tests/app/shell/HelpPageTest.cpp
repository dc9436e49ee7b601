#include <gtest/gtest.h>

#include "core/HelpPage.h"
#include "tests/app/shell/ShellFixture.h"

namespace {

class HelpPageTest : public ShellFixture {};

TEST_F(HelpPageTest, OnlyScreensWithPagesLookForTheirFile) {
    EXPECT_EQ(HelpPagePath(4), AppFolder + "HELP/04.html");
    EXPECT_EQ(HelpPagePath(99), AppFolder + "HELP/99.html");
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

}  // namespace
