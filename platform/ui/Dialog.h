// A dialog made from its template: modal (DoModal returns the value given to EndDialog) or modeless (Create),
// a window of its own or a captionless child placed on a rectangle of a host window (the editor's pages).
//
// The base key handling (PreTranslateMessage, which derived screens call last, as the dialog's own step):
// a grid that is editing a cell keeps Enter and ESC; then the dialog's key table (SetKeys) decides; then
// Enter on a push button presses it; Enter elsewhere presses the default button when it is enabled (a hidden,
// disabled default button therefore swallows Enter), or, with no default button, is the OK command of a
// window dialog; ESC is the cancel command. The close box is the cancel command too.
#pragma once

#include "platform/ui/DialogTemplate.h"
#include "platform/ui/KeyTable.h"
#include "platform/ui/Window.h"

#include <memory>
#include <optional>
#include <vector>

class QEventLoop;

namespace ui {

class BoundBase;
class Control;

class Dialog : public Window {
  public:
    explicit Dialog(DialogTemplate dialogTemplate, Window* parent = nullptr);
    ~Dialog() override;

    int DoModal();
    void EndDialog(int result);
    // Modeless: creates the window (a child of `parent` for a child template), runs OnInitDialog, and shows
    // it when the template says Visible.
    bool Create(Window* parent = nullptr);
    bool IsModal() const { return modal_; }
    bool IsEnded() const { return result_.has_value(); }
    void DestroyWindow() override;

    virtual bool OnInitDialog() { return true; }
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }
    // Binds member controls (Control::Attach) when `saving` is false at creation; moves values both ways.
    virtual void DoDataExchange(bool /*saving*/) {}
    bool UpdateData(bool saving = true);

    void OnCommand(int id, Notify code) override;
    bool PreTranslateMessage(const KeyMessage& message) override;

    // The keys of the screen as data: which button each key presses (see KeyTable.h).
    void SetKeys(KeyTable keys) { keys_ = std::move(keys); }
    const KeyTable& Keys() const { return keys_; }

    // Member controls bound by ID (Bound<T>) register here; every binding, every control ID with a mapped
    // command or grid event and every button of the key table is checked right after the controls are
    // made. A mismatch is a programming error: std::logic_error naming the dialog and the control.
    void RegisterBinding(BoundBase* binding);
    void UnregisterBinding(const BoundBase* binding);
    // "dialog 133 "05:ユーザ登録"": how messages about this dialog name it.
    std::string Name() const;

    const DialogTemplate& Template() const { return template_; }
    Window* GetParent() const { return parent_; }
    Rect MapDialogRect(int x, int y, int cx, int cy) const;

    // Buttons by ID.
    void CheckDlgButton(int id, bool checked);
    bool IsDlgButtonChecked(int id) const;
    void CheckRadioButton(int firstId, int lastId, int checkId);
    int GetCheckedRadioButton(int firstId, int lastId) const;
    // Moves the focus to the next (or previous) control that takes it, as Tab (Shift+Tab) does.
    void NextDlgCtrl();
    void PrevDlgCtrl();

  protected:
    // The window went with the window it belongs to: a modal run ends as cancelled.
    void OnWidgetDestroyed() override;

  private:
    bool CreateFromTemplate(Window* parent, bool modal);
    void CheckBindings();
    bool RunKeyTable(const KeyMessage& message);
    bool GridHoldsRightButton(const KeyBinding& rule) const;
    void FocusFirstControl();
    bool TakesFocus(const QWidget* widget) const;
    void MoveFocus(bool forward);

    DialogTemplate template_;
    Window* parent_;
    std::vector<std::unique_ptr<Control>> ownedControls_;
    std::vector<BoundBase*> bindings_;
    KeyTable keys_;
    std::optional<int> result_;
    QEventLoop* loop_ = nullptr;
    bool modal_ = false;
};

}  // namespace ui
