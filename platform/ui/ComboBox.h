// Combo box: a drop-down list (pick only) or an editable drop-down, items with data. The operator's choice
// notifies SelChange and then SelEndOk; selecting from the program notifies nothing.
#pragma once

#include "platform/ui/Control.h"

#include <cstdint>

namespace ui {

class ComboBox : public Control {
  public:
    static constexpr int kNone = -1;

    bool Accepts(const QWidget* widget) const override;
    void SetWindowText(std::string_view text) override;
    std::string GetWindowText() const override;

    int AddString(std::string_view text);                // a Sort combo: in its place in the order
    int InsertString(int index, std::string_view text);  // -1 appends
    int DeleteString(int index);                         // items left, or -1
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);  // -1 clears; returns the index or -1
    std::string GetLBText(int index) const;
    int FindStringExact(std::string_view text) const;
    int SelectString(std::string_view text);
    bool SetItemData(int index, std::uintptr_t data);
    std::uintptr_t GetItemData(int index) const;

  protected:
    void Wire(QWidget* widget) override;
};

}  // namespace ui
