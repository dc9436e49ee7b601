// Rectangles and fonts as the screens describe them.
#pragma once

#include <string>

namespace ui {

// A rectangle by its edges, right and bottom outside it (as window rectangles are given).
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
};

// A font: face name and size in points, or a cell height in pixels when `pixelHeight` is above 0 (the screens
// that build a font of "height 24"). Faces the machine lacks ("ＭＳ ゴシック") are mapped by the application.
struct FontDesc {
    std::string face = "ＭＳ ゴシック";
    int pointSize = 10;
    int pixelHeight = 0;
    bool bold = false;
    bool vertical = false;  // "@" before the face: text runs top to bottom
};

}  // namespace ui
