// Group box: a titled frame drawn under the controls placed over it.
#pragma once

#include "platform/ui/Control.h"

namespace ui {

class GroupBox : public Control {
  public:
    bool Accepts(const QWidget* widget) const override;
    void SetWindowText(std::string_view text) override;
    std::string GetWindowText() const override;
};

}  // namespace ui
