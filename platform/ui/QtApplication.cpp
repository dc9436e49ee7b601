#include "platform/ui/QtApplication.h"

#include "platform/ui/Control.h"
#include "platform/ui/Keys.h"
#include "platform/ui/Modality.h"
#include "platform/ui/Window.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <vector>

namespace ui {

QtApplication::QtApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool QtApplication::notify(QObject* receiver, QEvent* event) {
    if (!receiver->isWidgetType())
        return QApplication::notify(receiver, event);
    auto* widget = static_cast<QWidget*>(receiver);
    switch (event->type()) {
        case QEvent::KeyPress:
            if (PreTranslateKey(widget, *static_cast<QKeyEvent*>(event)))
                return true;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            swallowContextMenu_ = false;
            if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton &&
                PreTranslateRightButton(widget, *static_cast<QMouseEvent*>(event))) {
                // The context menu that follows the press goes with it.
                swallowContextMenu_ = true;
                return true;
            }
            break;
        case QEvent::ContextMenu:
            if (swallowContextMenu_ &&
                static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Mouse) {
                swallowContextMenu_ = false;
                return true;
            }
            break;
        case QEvent::WindowActivate:
            // A greyed window the operator clicks sends the operator on to the window it waits for, in
            // front and with the focus: the session window over its owner, a dialog over the main window.
            if (widget->isWindow() && !TakesInput(widget)) {
                QWidget* owned = OwnedWindowTakingInput(widget);
                if (owned == nullptr && CurrentOwner(false) != nullptr && TakesInput(CurrentOwner(false)))
                    owned = CurrentOwner(false);  // a modal window of the whole application
                if (owned != nullptr) {
                    const QPointer<QWidget> target(owned);
                    QTimer::singleShot(0, owned, [target] {
                        if (!target.isNull() && target->isVisible())
                            Activate(target.data());
                    });
                }
            }
            break;
        case QEvent::WindowBlocked:
        case QEvent::WindowUnblocked:
            widget->setProperty(kBlockedProperty, event->type() == QEvent::WindowBlocked);
            break;
        case QEvent::FocusIn:
        case QEvent::FocusOut: {
            const QPointer<QWidget> alive(widget);
            const bool result = QApplication::notify(receiver, event);
            if (!alive.isNull())
                FocusEvent(widget, *static_cast<QFocusEvent*>(event));
            return result;
        }
        default:
            break;
    }
    return QApplication::notify(receiver, event);
}

namespace {

// The control a widget is (part of), when it is one that has its focus notified from here.
Control* FocusControl(QWidget* widget) {
    for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (auto* control = dynamic_cast<Control*>(Window::FromWidget(w))) {
            // A widget being destroyed is no longer of its control's kind.
            const bool alive = control->Accepts(w) && control->GetParentWindow() != nullptr &&
                               control->GetParentWindow()->IsWindow();
            return alive && !control->NotifiesFocusItself() ? control : nullptr;
        }
        if (w->isWindow())
            break;
    }
    return nullptr;
}

}  // namespace

void QtApplication::FocusEvent(QWidget* widget, const QFocusEvent& event) {
    // A combo's list opening and closing is no change of focus.
    if (event.reason() == Qt::PopupFocusReason)
        return;
    Control* control = FocusControl(widget);
    if (control == nullptr)
        return;
    QWidget* controlWidget = control->Widget();
    if (event.type() == QEvent::FocusOut) {
        // Focus moving within the control (into a grid's cell editor and back) is not leaving it.
        if (FocusControl(QApplication::focusWidget()) == control)
            return;
        if (focusHolder_ == controlWidget)
            focusHolder_ = nullptr;
        control->FocusChanged(false);
        return;
    }
    if (focusHolder_ == controlWidget)
        return;
    focusHolder_ = controlWidget;
    control->FocusChanged(true);
}

namespace {

// Runs the hooks of the windows around `focus`, innermost first; true when one consumed the message.
bool RunPreTranslate(KeyMessage& message) {
    QWidget* focus = message.focus;
    // A disabled window, or one a modal window blocks, takes no keys at all: none of its hooks runs.
    if (focus != nullptr && !TakesInput(focus))
        return true;
    if (const auto* control = dynamic_cast<const Control*>(Window::FromWidgetOrParent(focus))) {
        message.focusId = control->GetDlgCtrlID();
    }
    // The chain is collected first: a hook may close windows of it.
    const QPointer<QWidget> target(focus);
    std::vector<QPointer<QWidget>> chain;
    for (QWidget* w = focus; w != nullptr; w = w->parentWidget()) {
        if (Window::FromWidget(w) != nullptr)
            chain.emplace_back(w);
        if (w->isWindow())
            break;
    }
    for (const QPointer<QWidget>& w : chain) {
        if (w.isNull())
            return true;
        Window* window = Window::FromWidget(w.data());
        if (window != nullptr && window->PreTranslateMessage(message))
            return true;
    }
    // A key whose control went away meanwhile goes nowhere.
    return target.isNull();
}

}  // namespace

bool PreTranslateKey(QWidget* focus, const QKeyEvent& event) {
    KeyMessage message;
    message.key = KeyFromQt(event.key());
    message.qtKey = event.key();
    message.shift = (event.modifiers() & Qt::ShiftModifier) != 0 || event.key() == Qt::Key_Backtab;
    message.ctrl = (event.modifiers() & Qt::ControlModifier) != 0;
    message.alt = (event.modifiers() & Qt::AltModifier) != 0;
    message.focus = focus;
    return RunPreTranslate(message);
}

bool PreTranslateRightButton(QWidget* target, const QMouseEvent& event) {
    KeyMessage message;
    message.key = Key::RightButton;
    message.shift = (event.modifiers() & Qt::ShiftModifier) != 0;
    message.ctrl = (event.modifiers() & Qt::ControlModifier) != 0;
    message.focus = target;
    return RunPreTranslate(message);
}

}  // namespace ui
