#include "platform/ui/QtApplication.h"

#include "platform/ui/Control.h"
#include "platform/ui/Keys.h"
#include "platform/ui/Window.h"

#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <vector>

namespace ui {

QtApplication::QtApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool QtApplication::notify(QObject* receiver, QEvent* event) {
    if (event->type() == QEvent::KeyPress && receiver->isWidgetType()) {
        if (PreTranslateKey(static_cast<QWidget*>(receiver), *static_cast<QKeyEvent*>(event)))
            return true;
    }
    return QApplication::notify(receiver, event);
}

bool PreTranslateKey(QWidget* focus, const QKeyEvent& event) {
    KeyMessage message;
    message.key = KeyFromQt(event.key());
    message.qtKey = event.key();
    message.shift = (event.modifiers() & Qt::ShiftModifier) != 0 || event.key() == Qt::Key_Backtab;
    message.ctrl = (event.modifiers() & Qt::ControlModifier) != 0;
    message.alt = (event.modifiers() & Qt::AltModifier) != 0;
    message.focus = focus;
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

}  // namespace ui
