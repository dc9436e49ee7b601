#include "platform/ui/Modality.h"

#include <QApplication>
#include <QVariant>
#include <QWidget>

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
