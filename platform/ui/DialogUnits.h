// Dialog units to pixels, from the dialog's font: a horizontal unit is a quarter of the font's average
// character width, a vertical unit an eighth of its character cell height (one em of the screens' face).
#pragma once

#include "platform/ui/Geometry.h"

namespace ui {

class DialogUnits {
  public:
    explicit DialogUnits(const FontDesc& font);
    int ToPixelsX(int units) const;
    int ToPixelsY(int units) const;
    Rect ToPixels(int x, int y, int cx, int cy) const;
    int BaseX() const { return baseX_; }
    int BaseY() const { return baseY_; }

  private:
    int baseX_ = 8;
    int baseY_ = 16;
};

}  // namespace ui
