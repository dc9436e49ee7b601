#include "platform/ui/ScreenTest.h"

#include "platform/ui/App.h"
#include "platform/ui/Control.h"
#include "platform/ui/EditWidget.h"
#include "platform/ui/Keys.h"
#include "platform/ui/Window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QTabWidget>
#include <QThread>
#include <memory>

namespace ui::test {

App& TestApp() {
    static int argc = 1;
    static char name[] = "quilmar-test";
    static char* argv[] = {name, nullptr};
    // Kept to the end of the process: Qt's own globals are gone by the time static objects are destroyed.
    static App* const app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return new App(argc, argv);
    }();
    return *app;
}

namespace {

QString TextOf(Key key, bool shift) {
    switch (key) {
        case Key::Enter:
            return QStringLiteral("\r");
        case Key::Escape:
            return QString(QChar(27));
        case Key::Tab:
            return QStringLiteral("\t");
        case Key::Backspace:
            return QString(QChar(8));
        case Key::Space:
            return QStringLiteral(" ");
        default:
            break;
    }
    (void)shift;
    return {};
}

QWidget* FocusTarget(Window& window) {
    QWidget* root = window.Widget();
    if (root == nullptr)
        return nullptr;
    QWidget* focus = QApplication::focusWidget();
    if (focus != nullptr && (focus == root || root->isAncestorOf(focus)))
        return focus;
    if (QWidget* inner = root->focusWidget())
        return inner;
    return root;
}

}  // namespace

void PressKeyAt(QWidget* target, Key key, bool shift, bool ctrl) {
    if (target == nullptr)
        return;
    Qt::KeyboardModifiers mods;
    if (shift)
        mods |= Qt::ShiftModifier;
    if (ctrl)
        mods |= Qt::ControlModifier;
    int qtKey = QtKeyFromKey(key);
    if (key == Key::Tab && shift)
        qtKey = Qt::Key_Backtab;
    const QPointer<QWidget> guard(target);
    QKeyEvent press(QEvent::KeyPress, qtKey, mods, TextOf(key, shift));
    QApplication::sendEvent(target, &press);
    if (guard.isNull())
        return;
    QKeyEvent release(QEvent::KeyRelease, qtKey, mods, TextOf(key, shift));
    QApplication::sendEvent(target, &release);
}

void PressKey(Window& window, Key key, bool shift, bool ctrl) {
    PressKeyAt(FocusTarget(window), key, shift, ctrl);
}

void TypeText(Window& window, std::string_view text) {
    const QString all = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    for (const char32_t c : all.toUcs4()) {
        QWidget* target = FocusTarget(window);
        if (target == nullptr)
            return;
        const QString one = QString::fromUcs4(&c, 1);
        const int qtKey = c < 0x80 ? static_cast<int>(QChar::toUpper(c)) : Qt::Key_unknown;
        QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, one);
        QApplication::sendEvent(target, &press);
    }
}

void Click(Window& window, int id) {
    Control* control = window.GetDlgItem(id);
    auto* button = control != nullptr ? qobject_cast<QAbstractButton*>(control->Widget()) : nullptr;
    if (button == nullptr)
        return;
    const QPointF centre(button->width() / 2.0, button->height() / 2.0);
    const QPointF global = button->mapToGlobal(centre);
    QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(button, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(button, &release);
}

ControlState ReadControl(const Window& window, int id) {
    ControlState state;
    const Control* control = window.GetDlgItem(id);
    QWidget* w = control != nullptr ? control->Widget() : nullptr;
    if (w == nullptr)
        return state;
    state.exists = true;
    state.kind = w->metaObject()->className();
    state.text = control->GetWindowText();
    state.enabled = control->IsWindowEnabled();
    state.visible = !w->isHidden();
    // The focus inside its own window: the test's windows need not be the active one.
    const QWidget* focus = w->window()->focusWidget();
    state.focused = focus != nullptr && (focus == w || w->isAncestorOf(focus));
    if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        state.checked = button->isChecked();
    if (const auto* edit = qobject_cast<const QLineEdit*>(w)) {
        state.readOnly = edit->isReadOnly();
        state.masked = edit->echoMode() != QLineEdit::Normal;
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(w)) {
        state.selected = combo->currentIndex();
        for (int i = 0; i < combo->count(); ++i)
            state.items.push_back(combo->itemText(i).toStdString());
    }
    if (const auto* list = qobject_cast<const QListWidget*>(w)) {
        state.selected = list->selectedItems().isEmpty() ? -1 : list->row(list->selectedItems().first());
        for (int i = 0; i < list->count(); ++i)
            state.items.push_back(list->item(i)->text().toStdString());
    }
    if (const auto* tabs = qobject_cast<const QTabWidget*>(w)) {
        state.selected = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i)
            state.items.push_back(tabs->tabText(i).toStdString());
    }
    return state;
}

bool SaveScreenshot(const Window& window, const std::string& path) {
    QWidget* w = window.Widget();
    if (w == nullptr)
        return false;
    return w->grab().save(QString::fromStdString(path), "PNG");
}

void RunFor(int milliseconds) {
    QDeadlineTimer deadline(milliseconds);
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!deadline.hasExpired())
            QThread::msleep(1);
    } while (!deadline.hasExpired());
}

bool RunUntilImpl(const std::function<bool()>& condition, int milliseconds) {
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

}  // namespace ui::test
