#include "platform/ui/DialogUnits.h"

#include "platform/ui/Fonts.h"

#include <QFontMetrics>
#include <algorithm>

namespace ui {

DialogUnits::DialogUnits(const FontDesc& font) {
    const QFont qfont = MakeFont(font);
    const QFontMetrics metrics(qfont);
    const int alphabet =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    baseX_ = std::max(1, (alphabet / 26 + 1) / 2);
    // The screens were laid out in a face whose character cell is exactly one em high (13 px at 10 points).
    // The face that stands in for it adds room below the em (14 px), which would make every screen a
    // thirteenth taller than its layout and the largest ones taller than the main window: the em it is.
    baseY_ = std::max(1, qfont.pixelSize());
}

int DialogUnits::ToPixelsX(int units) const {
    return (units * baseX_ + 2) / 4;
}
int DialogUnits::ToPixelsY(int units) const {
    return (units * baseY_ + 4) / 8;
}

Rect DialogUnits::ToPixels(int x, int y, int cx, int cy) const {
    const int left = ToPixelsX(x);
    const int top = ToPixelsY(y);
    return {left, top, left + ToPixelsX(cx), top + ToPixelsY(cy)};
}

}  // namespace ui
