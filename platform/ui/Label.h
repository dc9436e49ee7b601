// Static text (also the icon and picture areas of a template): text colour, font, transparent background,
// sunken frame.
#pragma once

#include "platform/ui/Control.h"

#include <cstdint>

namespace ui {

class Label : public Control {
  public:
    bool Accepts(const QWidget* widget) const override;
    void SetWindowText(std::string_view text) override;
    std::string GetWindowText() const override;

    void SetTextColor(std::uint32_t bgr);
    void SetBackColor(std::uint32_t bgr);
    void SetTransparent(bool transparent);
};

}  // namespace ui
