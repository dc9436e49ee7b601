// Every screen of the gallery opens with its sample data, shows each of its texts whole and closes with ESC.
#include <gtest/gtest.h>

#include "gallery/GalleryScreen.h"
#include "gallery/RunScreen.h"
#include "platform/ui/ScreenTest.h"

extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace {

class EveryScreen : public ::testing::TestWithParam<gallery::GalleryScreen> {};

TEST_P(EveryScreen, OpensShowsEveryTextWholeAndClosesWithEsc) {
    ui::test::TestApp();
    std::vector<ui::test::ClippedText> clipped;
    const gallery::ScreenRun run =
        gallery::RunScreen(GetParam(), [&](ui::Dialog& d) { clipped = ui::test::FindClippedText(d); });
    ASSERT_TRUE(run.opened);
    EXPECT_TRUE(clipped.empty()) << ui::test::Describe(clipped);
    EXPECT_TRUE(run.closedByEsc);
}

INSTANTIATE_TEST_SUITE_P(Gallery, EveryScreen, ::testing::ValuesIn(gallery::Screens()),
                         [](const ::testing::TestParamInfo<gallery::GalleryScreen>& info) {
                             return info.param.name;
                         });

}  // namespace
