// List box: single selection, items with data. The operator's selection notifies SelChange, a double click
// DoubleClick; selecting from the program notifies nothing.
#pragma once

#include "platform/ui/Control.h"

#include <cstdint>

namespace ui {

class ListBox : public Control {
  public:
    static constexpr int kNone = -1;

    bool Accepts(const QWidget* widget) const override;

    int AddString(std::string_view text);
    int InsertString(int index, std::string_view text);  // -1 appends
    int DeleteString(int index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    std::string GetText(int index) const;
    bool SetItemData(int index, std::uintptr_t data);
    std::uintptr_t GetItemData(int index) const;

  protected:
    void Wire(QWidget* widget) override;
};

}  // namespace ui
