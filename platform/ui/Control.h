// A control of a dialog: a window with a control ID inside a parent window. Template controls are made by the
// dialog; a screen's member control (a filtering edit, the grid wrapper) attaches itself over the template
// control of the same ID and from then on is the one GetDlgItem returns and the one that gets the hooks.
#pragma once

#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Window.h"

namespace ui {

class Control : public Window {
  public:
    Control() = default;
    ~Control() override;

    int GetDlgCtrlID() const { return id_; }
    Window* GetParentWindow() const { return parent_; }

    // Binds this object to control `id` of `parent` (which must exist and be of a kind this class drives).
    bool Attach(Window& parent, int id);
    // Binds this object to a widget that is part of another control (a field of an IP-address control).
    bool AttachTo(QWidget* widget, Window* parent, int id);
    // Lets go of the widget; the control it was attached over takes it back.
    void Detach();

    // Tells the control itself (OnReflect), then its parent window (OnCommand).
    void Notify(ui::Notify code);

    // Wraps a widget made for a template control (used by the dialog; the dialog owns the result).
    void Bind(QWidget* widget, Window* parent, int id);

    virtual bool Accepts(const QWidget* widget) const = 0;

    // The focus came into the control (or one of its parts) or left it: SetFocus or KillFocus to the parent
    // window's commands. Edits tell it themselves (NotifiesFocusItself).
    virtual void FocusChanged(bool gained) { Notify(gained ? ui::Notify::SetFocus : ui::Notify::KillFocus); }
    virtual bool NotifiesFocusItself() const { return false; }

  protected:
    virtual void OnReflect(ui::Notify /*code*/) {}
    // A control whose widget went with its dialog's window is no longer what the dialog hands out.
    void OnWidgetDestroyed() override;
    // Connects the widget's signals once per widget; they reach whichever wrapper is current.
    virtual void Wire(QWidget* /*widget*/) {}
    // The control's current wrapper of a widget, as the given class, or null.
    template <class T>
    static T* Current(const QWidget* widget) {
        return dynamic_cast<T*>(Window::FromWidget(widget));
    }

  private:
    int id_ = 0;
    Window* parent_ = nullptr;
};

}  // namespace ui
