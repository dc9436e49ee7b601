// Single-line edit. The limit counts CP932 bytes (a full-width character 2, a half-width katakana 1) and
// holds for what the operator types or pastes; text set by the program is taken whole. Every change of the
// text, also one made by the program, notifies Change; setting the text the field already holds is no change
// and notifies nothing.
//
// The filtering edits derive from this class and override the hooks, which see what the operator does before
// the edit does it:
//   OnKeyDown  - every key-down; false: the key does not get its normal processing (Delete, arrows, ...);
//   OnChar     - every typed character, control characters included (Backspace 8, Ctrl+C 3, Ctrl+V 22, ...);
//                false drops it (nothing is inserted, Ctrl+V does not paste). Ctrl+A is no typed character
//                but an editing key like Home: it selects the whole text unless OnKeyDown refuses it;
//   CheckPaste - every paste (Ctrl+V, Shift+Insert, context menu) with the clipboard's text; false drops it.
// Positions (GetSel, SetSel) count the CP932 bytes of the text from 0.
#pragma once

#include "platform/ui/Control.h"

#include <string>

namespace ui {

class EditWidget;

class Edit : public Control {
  public:
    bool Accepts(const QWidget* widget) const override;
    void SetWindowText(std::string_view text) override;
    std::string GetWindowText() const override;

    void SetLimitText(int bytes);
    int GetLimitText() const;
    void SetReadOnly(bool readOnly);
    bool IsReadOnly() const;
    void SetPasswordMode(bool masked);
    void SetUpperCase(bool upper);
    void SetDigitsOnly(bool digits);
    // Switches the input method on or off while this field has the focus.
    void SetImeMode(bool on);

    void GetSel(int& start, int& end) const;
    void SetSel(int start, int end);  // end -1: to the end of the text; start -1: no selection
    void ReplaceSel(std::string_view text);
    int GetCaretPos() const {
        int s = 0, e = 0;
        GetSel(s, e);
        return e;
    }
    // A paste command, as the context menu's or Shift+Insert's.
    void Paste();

    virtual bool OnKeyDown(Key /*key*/, bool /*shift*/, bool /*ctrl*/) { return true; }
    virtual bool OnChar(unsigned /*ch*/) { return true; }
    virtual bool CheckPaste(std::string_view /*clipboard*/) { return true; }
    virtual void OnSetFocus() {}
    virtual void OnKillFocus() {}
    bool NotifiesFocusItself() const override { return true; }

  protected:
    void Wire(QWidget* widget) override;

  private:
    EditWidget* Line() const;
};

}  // namespace ui
