// IP-address field: four fields of 0 to 255. Typing a third digit or "." moves on to the next field. Any
// change of a field notifies Change. A field's edit can be reached (FieldWidget) so that a filtering edit
// attaches over it.
#pragma once

#include "platform/ui/Control.h"

#include <array>
#include <cstdint>

namespace ui {

class IpAddress : public Control {
  public:
    bool Accepts(const QWidget* widget) const override;

    void SetAddress(std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, std::uint8_t b4);
    // The four bytes (an empty field reads 0) and the number of fields that are not empty.
    int GetAddress(std::array<std::uint8_t, 4>& bytes) const;
    void ClearAddress();
    bool IsBlank() const;
    QWidget* FieldWidget(int field) const;  // 0 to 3
    void SetFieldFocus(int field);

  protected:
    void Wire(QWidget* widget) override;
};

}  // namespace ui
