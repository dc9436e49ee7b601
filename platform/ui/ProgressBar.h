// Progress bar: a range and a position.
#pragma once

#include "platform/ui/Control.h"

namespace ui {

class ProgressBar : public Control {
  public:
    bool Accepts(const QWidget* widget) const override;
    void SetRange(int lower, int upper);
    int SetPos(int position);  // returns the previous position
    int GetPos() const;
    int GetMin() const;
    int GetMax() const;
};

}  // namespace ui
