#include "platform/ui/Modality.h"

#include <QApplication>
#include <QGuiApplication>
#include <QVariant>

namespace ui {

QWidget* CurrentOwner(bool orActive) {
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return orActive ? QApplication::activeWindow() : nullptr;
}

void MakeOwnerModal(QWidget* window) {
    window->setWindowModality(window->parentWidget() != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
}

bool TakesInput(const QWidget* widget) {
    const QWidget* window = widget->window();
    return window->isEnabled() && !window->property(kBlockedProperty).toBool();
}

void Activate(QWidget* window) {
    window->raise();
    window->activateWindow();
    // Platforms without a window manager (the offscreen one) activate nothing by themselves.
    QApplication::setActiveWindow(window);
}

QWidget* OwnedWindowTakingInput(const QWidget* window) {
    const QObjectList& children = window->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* owned = qobject_cast<QWidget*>(*it);
        if (owned == nullptr || !owned->isWindow() || !owned->isVisible())
            continue;
        if (TakesInput(owned))
            return owned;
        if (QWidget* inner = OwnedWindowTakingInput(owned))
            return inner;
    }
    return nullptr;
}

namespace {

bool HoldsInput(const QWidget* window) {
    // The operator working in another program keeps the input there.
    if (QGuiApplication::applicationState() != Qt::ApplicationActive)
        return false;
    const QWidget* active = QApplication::activeWindow();
    for (const QWidget* w = active; w != nullptr; w = w->parentWidget()) {
        if (w == window)
            return true;
    }
    return active == nullptr;
}

}  // namespace

InputHandBack::InputHandBack(const QWidget* window) {
    if (window == nullptr || !window->isWindow() || window->parentWidget() == nullptr)
        return;
    if (HoldsInput(window))
        owner_ = window->parentWidget()->window();
}

InputHandBack::~InputHandBack() {
    // An owner the modal window blocked is unblocked by now; one that still takes no input (disabled, or
    // below another modal window) sends the operator on to the window it waits for when activated.
    if (!owner_.isNull() && owner_->isVisible())
        Activate(owner_.data());
}

void KeepOwnedWindowsEnabled(QWidget* window) {
    for (QObject* child : window->children()) {
        auto* owned = qobject_cast<QWidget*>(child);
        if (owned == nullptr || !owned->isWindow() || owned->testAttribute(Qt::WA_ForceDisabled))
            continue;
        const Qt::WindowType type = owned->windowType();
        if (type == Qt::Dialog || type == Qt::Window)
            owned->setEnabled(true);
    }
}

}  // namespace ui
