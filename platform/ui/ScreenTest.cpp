/*
 * Drives screens in tests as an operator would, and reads back what the operator would see. Keys
 * take one of two paths. PressKeyAt sends Qt key events straight to a widget through
 * QApplication::sendEvent, so the application's notify and its pre-translation hooks see them.
 * SendToWindowSystem enters through qt_handleKeyEvent, where modal blocking applies. The mouse
 * helpers build press and release events at the centre of a button or a grid cell, and look the
 * grid up again after each step because a handler may close it. ReadControl and SaveScreenshot
 * read state, and RunFor and RunUntilImpl run the event loop so that queued work and timers take
 * effect.
 */
#include "platform/ui/ScreenTest.h"

#include "platform/ui/App.h"
#include "platform/ui/Control.h"
#include "platform/ui/EditWidget.h"
#include "platform/ui/GridView.h"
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
#include <QWindow>
#include <memory>
#include <optional>

// QtGui's entry for a key event from the window system (the one Qt's own test library uses): the event takes
// the window system's path, where a window that a modal window blocks gets nothing.
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* window, QEvent::Type type, int key, Qt::KeyboardModifiers mods,
                                    const QString& text = QString(), bool autorep = false, ushort count = 1);

namespace ui::test {

// The App is built once, on the first call. argc and argv are static because QApplication keeps
// references to them for as long as it lives. The offscreen platform is chosen only when
// QT_QPA_PLATFORM is unset or empty, so tests run without a display while an explicit setting
// still wins.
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

// Gives the text a window system attaches to the control keys listed here. Every other key gets an
// empty text.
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

// Prefers the application's focus widget when it lies inside this window. Next comes the widget
// inside the root that last had the focus, and last the root itself. Null only when the window has
// no widget.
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

// A key-down and key-up through the window system's entry to the window of `window`.
void SendToWindowSystem(Window& window, int qtKey, Qt::KeyboardModifiers mods, const QString& text) {
    QWidget* widget = window.Widget();
    QWindow* handle = widget != nullptr ? widget->window()->windowHandle() : nullptr;
    if (handle == nullptr)
        return;
    // The key press may close the window, so the release is sent only if the QWindow still exists.
    const QPointer<QWindow> alive(handle);
    qt_handleKeyEvent(handle, QEvent::KeyPress, qtKey, mods, text);
    if (!alive.isNull())
        qt_handleKeyEvent(handle, QEvent::KeyRelease, qtKey, mods, text);
}

}  // namespace

// A null target does nothing. The release is skipped when handling the press destroyed the target.
void PressKeyAt(QWidget* target, Key key, bool shift, bool ctrl) {
    if (target == nullptr)
        return;
    Qt::KeyboardModifiers mods;
    if (shift)
        mods |= Qt::ShiftModifier;
    if (ctrl)
        mods |= Qt::ControlModifier;
    int qtKey = QtKeyFromKey(key);
    // Shift+Tab is sent as Qt::Key_Backtab, as a window system reports it.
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

void SendKeyToWindow(Window& window, Key key, bool shift) {
    const Qt::KeyboardModifiers mods = shift ? Qt::ShiftModifier : Qt::NoModifier;
    // Maps the key the same way PressKeyAt does, including Backtab for Shift+Tab.
    const int qtKey = key == Key::Tab && shift ? int(Qt::Key_Backtab) : QtKeyFromKey(key);
    SendToWindowSystem(window, qtKey, mods, TextOf(key, shift));
}

void SendCtrlKeyToWindow(Window& window, char letter) {
    // Any other character is ignored. For 'V', the key is Qt::Key_A + 21 (Qt's letter key codes
    // are consecutive) and the text is character 22.
    if (letter < 'A' || letter > 'Z')
        return;
    // The window system gives the control character as the key's text (Ctrl+A: 1).
    SendToWindowSystem(window, Qt::Key_A + (letter - 'A'), Qt::ControlModifier,
                       QString(QChar(letter - 'A' + 1)));
}

// Only key presses are sent, with no releases. The target is looked up again for each character,
// because a character may move the focus (into a grid's cell editor, say). Decoding goes by code
// point, so a character outside the BMP is a single event.
void TypeText(Window& window, std::string_view text) {
    const QString all = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    for (const char32_t c : all.toUcs4()) {
        QWidget* target = FocusTarget(window);
        if (target == nullptr)
            return;
        const QString one = QString::fromUcs4(&c, 1);
        // Qt's key codes for ASCII letters are the upper-case codes: 'a' becomes 0x41, Qt::Key_A.
        // Non-ASCII characters go as Key_unknown and carry only their text.
        const int qtKey = c < 0x80 ? static_cast<int>(QChar::toUpper(c)) : Qt::Key_unknown;
        QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, one);
        QApplication::sendEvent(target, &press);
    }
}

// Does nothing when the id names no control, or a control that is not a QAbstractButton. The press
// and release both land at the button's centre.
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

namespace {

QComboBox* ComboOf(Window& window, int id) {
    Control* control = window.GetDlgItem(id);
    auto* combo = control != nullptr ? qobject_cast<QComboBox*>(control->Widget()) : nullptr;
    // A disabled combo counts as missing, so the choosers return false for it.
    return combo != nullptr && combo->isEnabled() ? combo : nullptr;
}

// The operator's choice of an item: the list's own signal, as a pick from the opened list sends it.
void Pick(QComboBox* combo, int index) {
    // setCurrentIndex signals only when the index changes, while activated is emitted even when
    // the same item is picked again.
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

GridView* GridOf(Window& window, int id) {
    Control* control = window.GetDlgItem(id);
    return control != nullptr ? dynamic_cast<GridView*>(control->Widget()) : nullptr;
}

// The centre of a cell in the grid's viewport, the cell scrolled into view first; null point when it has
// none (a hidden or missing cell).
std::optional<QPoint> CellCentre(GridView* grid, int col, int row) {
    // col and row are 1-based: cell (1, 1) is model index (0, 0). Anything out of range yields no
    // point.
    if (grid == nullptr || col < 1 || row < 1 || col > grid->Model()->Cols() || row > grid->Model()->Rows())
        return std::nullopt;
    const QModelIndex index = grid->Model()->index(row - 1, col - 1);
    grid->LayoutNow();
    grid->scrollTo(index);
    const QRect rect = grid->visualRect(index);
    // A row or column that is hidden has no valid rect.
    if (!rect.isValid())
        return std::nullopt;
    return rect.center();
}

void SendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QPointF local(at);
    const QPointF global = target->mapToGlobal(local);
    // The button counts as held during a press or double click, and as released in the release
    // event, matching real events.
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, local, global, button, held, modifiers);
    QApplication::sendEvent(target, &event);
}

}  // namespace

bool ChooseComboItem(Window& window, int id, int index) {
    QComboBox* combo = ComboOf(window, id);
    // findText's -1 for "no match" ends up here and returns false.
    if (combo == nullptr || index < 0 || index >= combo->count())
        return false;
    // The focus is given with the reason a click would give.
    combo->setFocus(Qt::MouseFocusReason);
    Pick(combo, index);
    return true;
}

bool ChooseComboItem(Window& window, int id, std::string_view text) {
    QComboBox* combo = ComboOf(window, id);
    if (combo == nullptr)
        return false;
    return ChooseComboItem(
        window, id,
        combo->findText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                        Qt::MatchFixedString | Qt::MatchCaseSensitive));
}

bool ClickGridCell(Window& window, int id, int col, int row, bool rightButton) {
    GridView* grid = GridOf(window, id);
    const auto at = CellCentre(grid, col, row);
    if (!at)
        return false;
    // Guarded because the press may destroy the viewport, for instance when the click closes the
    // screen.
    const QPointer<QWidget> viewport(grid->viewport());
    const Qt::MouseButton button = rightButton ? Qt::RightButton : Qt::LeftButton;
    // A cell being edited lies under its editor: the click lands there.
    QWidget* target = viewport->childAt(*at);
    QPoint local = *at;
    if (target != nullptr)
        local = target->mapFrom(viewport.data(), *at);
    else
        target = viewport.data();
    // The press may remove the editor under the cursor, so the release goes only to a target that
    // still exists.
    const QPointer<QWidget> guard(target);
    // A left click gives the grid the focus before the grid sees the press, as the window system does.
    if (!rightButton && !grid->hasFocus() && !grid->isAncestorOf(QApplication::focusWidget()))
        grid->setFocus(Qt::MouseFocusReason);
    SendMouse(target, QEvent::MouseButtonPress, local, button);
    if (!guard.isNull())
        SendMouse(guard.data(), QEvent::MouseButtonRelease, local, button);
    // A right click counts as done when the viewport survived it. A left click counts only if the
    // active cell moved to the clicked one.
    if (rightButton || viewport.isNull())
        return !viewport.isNull();
    return grid->ActiveCol() == col && grid->ActiveRow() == row;
}

bool ClickGridCellHolding(Window& window, int id, int col, int row, Held held) {
    GridView* grid = GridOf(window, id);
    const auto at = CellCentre(grid, col, row);
    if (!at)
        return false;
    const Qt::KeyboardModifiers modifiers = held == Held::Shift ? Qt::ShiftModifier : Qt::ControlModifier;
    // Unlike ClickGridCell, both events go to the viewport itself and never to a child editor.
    if (!grid->hasFocus())
        grid->setFocus(Qt::MouseFocusReason);
    const QPointer<QWidget> viewport(grid->viewport());
    SendMouse(viewport.data(), QEvent::MouseButtonPress, *at, Qt::LeftButton, modifiers);
    if (!viewport.isNull())
        SendMouse(viewport.data(), QEvent::MouseButtonRelease, *at, Qt::LeftButton, modifiers);
    return !viewport.isNull();
}

bool DoubleClickGridCell(Window& window, int id, int col, int row) {
    if (!ClickGridCell(window, id, col, row))
        return false;
    // The grid is fetched again, since the first click may have replaced it or closed it.
    GridView* grid = GridOf(window, id);
    const auto at = CellCentre(grid, col, row);
    if (!at)
        return false;
    SendMouse(grid->viewport(), QEvent::MouseButtonDblClick, *at, Qt::LeftButton);
    // The double click may close the window, so the release goes only to a grid that still exists.
    if (GridView* still = GridOf(window, id))
        SendMouse(still->viewport(), QEvent::MouseButtonRelease, *at, Qt::LeftButton);
    return true;
}

bool TypeIntoGridCell(Window& window, int id, int col, int row, std::string_view text, bool commit) {
    if (!ClickGridCell(window, id, col, row))
        return false;
    GridView* grid = GridOf(window, id);
    // After the click, the grid takes the focus so that the typed characters reach it.
    grid->setFocus(Qt::MouseFocusReason);
    TypeText(window, text);
    // Looked up again because typing may end the screen. Success needs an edit open on exactly
    // this cell.
    grid = GridOf(window, id);
    if (grid == nullptr || !grid->Editing() || grid->EditCol() != col || grid->EditRow() != row)
        return false;
    if (!commit)
        return true;
    PressKeyAt(grid->Editor(), Key::Enter);
    // Waits up to RunUntil's default 5000 ms for the edit to end or the grid to go.
    return RunUntil([&] {
        GridView* g = GridOf(window, id);
        return g == nullptr || !g->Editing();
    });
}

bool ChooseGridListItem(Window& window, int id, int col, int row, int index) {
    if (!ClickGridCell(window, id, col, row))
        return false;
    GridView* grid = GridOf(window, id);
    // The cell's editor must be a QComboBox, and the index must be within its items.
    if (!grid->Editing())
        grid->BeginEdit();  // the operator opens the cell's list
    auto* combo = qobject_cast<QComboBox*>(grid->Editor());
    if (combo == nullptr || index < 0 || index >= combo->count())
        return false;
    Pick(combo, index);
    return true;
}

ControlState ReadControl(const Window& window, int id) {
    ControlState state;
    const Control* control = window.GetDlgItem(id);
    QWidget* w = control != nullptr ? control->Widget() : nullptr;
    // A missing control gives a default state, with exists left false.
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
        // The row of the first selected item, or -1 when nothing is selected.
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
    // Draws the widget into a pixmap and saves it. False when the window has no widget or the save
    // fails.
    return w->grab().save(QString::fromStdString(path), "PNG");
}

void RunFor(int milliseconds) {
    // Each round handles events for at most 10 ms and then sleeps 1 ms, so waiting does not spin.
    // Even with 0 ms, events are handled once.
    QDeadlineTimer deadline(milliseconds);
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!deadline.hasExpired())
            QThread::msleep(1);
    } while (!deadline.hasExpired());
}

bool RunUntilImpl(const std::function<bool()>& condition, int milliseconds) {
    QDeadlineTimer deadline(milliseconds);
    // The condition is checked before any events are handled, so one that already holds returns
    // true at once. When time runs out, the last check has already failed, so the result is false.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

}  // namespace ui::test
