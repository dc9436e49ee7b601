// Push button, check box and radio button. A click by the operator (or Click) notifies Clicked; setting the
// check state from the program does not.
#pragma once

#include "platform/ui/Control.h"

namespace ui {

class Button : public Control {
  public:
    bool Accepts(const QWidget* widget) const override;
    void SetWindowText(std::string_view text) override;
    std::string GetWindowText() const override;
    // Presses the button as the operator would (nothing happens while it is disabled).
    void Click();
    bool IsDefault() const;

    // Check boxes and radio buttons.
    bool GetCheck() const;
    void SetCheck(bool checked);

  protected:
    void Wire(QWidget* widget) override;
};

}  // namespace ui
