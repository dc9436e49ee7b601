// Makes the widget and the wrapper of one template control inside a dialog's widget.
#pragma once

#include "platform/ui/DialogTemplate.h"

#include <memory>

class QWidget;
class QButtonGroup;

namespace ui {

class Control;
class DialogUnits;
class Window;

class ControlFactory {
  public:
    ControlFactory(QWidget* parentWidget, Window* owner, const DialogUnits& units);
    std::unique_ptr<Control> Make(const ControlTemplate& control);

  private:
    QWidget* MakeWidget(const ControlTemplate& control, std::unique_ptr<Control>& wrapper);
    QWidget* MakeGrid(const ControlTemplate& control, std::unique_ptr<Control>& wrapper);

    QWidget* parentWidget_;
    Window* owner_;
    const DialogUnits& units_;
    QButtonGroup* radioGroup_ = nullptr;
};

}  // namespace ui
