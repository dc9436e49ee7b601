// The widget behind ui::IpAddress: four small edits with dots between them.
#pragma once

#include "platform/ui/EditWidget.h"

#include <QFrame>
#include <array>

namespace ui {

class IpAddressWidget : public QFrame {
  public:
    explicit IpAddressWidget(QWidget* parent);
    std::array<EditWidget*, 4> fields{};
    void FocusField(int field);
};

// One field: at most three digits; its value is kept within 0 to 255.
class IpFieldWidget : public EditWidget {
  public:
    IpFieldWidget(QWidget* parent, IpAddressWidget* address, int index);

  protected:
    void DefaultChar(unsigned ch, QKeyEvent* event) override;

  private:
    IpAddressWidget* address_;
    int index_;
};

}  // namespace ui
