// While a screen fills its own controls, their change notifications (edit Change, combo/list SelChange and
// SelEndOk, grid CellChanged/EditTextChanged/ButtonClicked) do not reach the screen's handlers: the fill is
// not an edit of the operator. Guards nest.
#pragma once

#include "platform/ui/Window.h"

namespace ui {

class FillGuard {
  public:
    explicit FillGuard(Window& window) : window_(window) { ++window_.filling_; }
    ~FillGuard() { --window_.filling_; }
    FillGuard(const FillGuard&) = delete;
    FillGuard& operator=(const FillGuard&) = delete;

  private:
    Window& window_;
};

}  // namespace ui
