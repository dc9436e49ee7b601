// Dialog units become the pixels the screens were laid out in, with the installed stand-in for their face.
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogUnits.h"
#include "platform/ui/ScreenTest.h"

#include <gtest/gtest.h>

namespace {

TEST(DialogUnitsTest, GothicBaseUnitsAndTheLargestLayouts) {
    ui::test::TestApp();
    struct Case {
        int points;
        int baseX, baseY;  // pixels of 4 horizontal and 8 vertical units
        int cx, cy;        // a layout in dialog units
        int width, height;
    };
    const Case cases[] = {
        {9, 6, 12, 100, 80, 150, 120},
        {10, 7, 13, 579, 451, 1013, 733},  // the registration editor: inside the 1024 x 768 main window
        {10, 7, 13, 537, 311, 940, 505},   // the operation history
        {11, 8, 15, 503, 383, 1006, 718},  // the main-menu form that fills the main window
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.points) + " pt " + std::to_string(c.cx) + "x" + std::to_string(c.cy));
        const ui::DialogUnits units(ui::FontDesc{"ＭＳ ゴシック", c.points});
        EXPECT_EQ(units.BaseX(), c.baseX);
        EXPECT_EQ(units.BaseY(), c.baseY);
        const ui::Rect r = units.ToPixels(0, 0, c.cx, c.cy);
        EXPECT_EQ(r.Width(), c.width);
        EXPECT_EQ(r.Height(), c.height);
    }
}

}  // namespace
