#include "platform/ui/DialogUnits.h"

#include "platform/ui/Fonts.h"

#include <QFontMetrics>
#include <algorithm>

namespace ui {

DialogUnits::DialogUnits(const FontDesc& font) {
    const QFontMetrics metrics(MakeFont(font));
    const int alphabet =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    baseX_ = std::max(1, (alphabet / 26 + 1) / 2);
    baseY_ = std::max(1, metrics.height());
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
