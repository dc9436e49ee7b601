// Every screen of the gallery opens with its sample data, fits in the main window, shows each of its texts
// whole and closes with ESC.
#include <gtest/gtest.h>

#include "gallery/GalleryScreen.h"
#include "gallery/RunScreen.h"
#include "platform/ui/ScreenTest.h"

#include <QWidget>

extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace {

// The main window is 1024 x 768 pixels; a screen opened over it, with a caption bar and a border of its own,
// stays inside it.
constexpr int kMainWidth = 1024;
constexpr int kMainHeight = 768;
constexpr int kBorder = 3;
constexpr int kCaption = 26;

class EveryScreen : public ::testing::TestWithParam<gallery::GalleryScreen> {};

TEST_P(EveryScreen, OpensShowsEveryTextWholeAndClosesWithEsc) {
    ui::test::TestApp();
    std::vector<ui::test::ClippedText> clipped;
    QSize size;
    const gallery::ScreenRun run = gallery::RunScreen(GetParam(), [&](ui::Dialog& d) {
        clipped = ui::test::FindClippedText(d);
        size = d.Widget()->window()->size();
    });
    ASSERT_TRUE(run.opened);
    EXPECT_LE(size.width() + 2 * kBorder, kMainWidth) << "wider than the main window";
    EXPECT_LE(size.height() + 2 * kBorder + kCaption, kMainHeight) << "taller than the main window";
    EXPECT_TRUE(clipped.empty()) << ui::test::Describe(clipped);
    EXPECT_TRUE(run.closedByEsc);
}

INSTANTIATE_TEST_SUITE_P(Gallery, EveryScreen, ::testing::ValuesIn(gallery::Screens()),
                         [](const ::testing::TestParamInfo<gallery::GalleryScreen>& info) {
                             return info.param.name;
                         });

}  // namespace
