// Tab control: a row of tabs over a display area on which the screen places its child dialogs. The operator's
// change of tab notifies SelChange (so does SetCurFocus); SetCurSel from the program notifies nothing.
#pragma once

#include "platform/ui/Control.h"

namespace ui {

class TabControl : public Control {
  public:
    bool Accepts(const QWidget* widget) const override;

    int InsertItem(int index, std::string_view text);
    void DeleteAllItems();
    int GetItemCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);  // returns the previous selection, -1 when the index is out of range
    // Selects a tab as the operator's focus on it does: a change notifies SelChange.
    void SetCurFocus(int index);
    // The display area below the tabs, in the parent window's client coordinates.
    Rect GetDisplayRect() const;

  protected:
    void Wire(QWidget* widget) override;
};

}  // namespace ui
