/*
 * Binds a wrapper object to a Qt widget and routes that widget's notifications through the wrapper
 * to its parent window. Bind records the ID and parent, attaches the widget, connects its signals
 * only the first time that widget is bound, and registers the wrapper under its ID. Attach and
 * AttachTo put a wrapper over an existing control. Detach hands the ID back to whichever wrapper
 * the widget then reports.
 */
#include "platform/ui/Control.h"

#include <QVariant>
#include <QWidget>

namespace ui {

namespace {
const char* const kWiredProperty = "quilmar.wired";
}

Control::~Control() {
    Detach();
}

void Control::Bind(QWidget* widget, Window* parent, int id) {
    id_ = id;
    parent_ = parent;
    AttachWidget(widget);
    // The property marks widgets that are already wired, so a second wrapper bound over the same
    // widget does not connect its signals twice.
    if (!widget->property(kWiredProperty).toBool()) {
        widget->setProperty(kWiredProperty, true);
        Wire(widget);
    }
    if (parent != nullptr && id != 0)
        parent->RegisterControl(id, this);
}

bool Control::Attach(Window& parent, int id) {
    Control* existing = parent.GetDlgItem(id);
    // Fails when no control has this ID, when the control is this wrapper itself, when its widget
    // is gone, or when this class does not accept the widget.
    if (existing == nullptr || existing == this || !existing->IsWindow() || !Accepts(existing->Widget())) {
        return false;
    }
    return AttachTo(existing->Widget(), &parent, id);
}

bool Control::AttachTo(QWidget* widget, Window* parent, int id) {
    if (widget == nullptr || !Accepts(widget))
        return false;
    Detach();
    Bind(widget, parent, id);
    return true;
}

void Control::Detach() {
    if (!IsWindow())
        return;
    QWidget* widget = Widget();
    Window* parent = parent_;
    const int id = id_;
    DetachWidget();
    if (parent != nullptr && id != 0) {
        parent->UnregisterControl(id, this);
        // The wrapper it was attached over (if any) is current again.
        if (auto* previous = dynamic_cast<Control*>(Window::FromWidget(widget)))
            parent->RegisterControl(id, previous);
    }
}

void Control::OnWidgetDestroyed() {
    if (parent_ != nullptr && id_ != 0)
        parent_->UnregisterControl(id_, this);
}

void Control::Notify(ui::Notify code) {
    OnReflect(code);
    if (parent_ == nullptr)
        return;
    // While the parent reports IsFilling, Change, SelChange and SelEndOk stop after OnReflect;
    // other codes, such as Clicked, still reach OnCommand.
    const bool change =
        code == ui::Notify::Change || code == ui::Notify::SelChange || code == ui::Notify::SelEndOk;
    if (change && parent_->IsFilling())
        return;
    parent_->OnCommand(id_, code);
}

}  // namespace ui
