/*
 * Routes the operator's input in a line edit through the owning Edit's hooks before any editing of
 * Qt's own. Key presses go to OnKeyDown and, when they yield a character, to OnChar. Pastes from
 * Ctrl+V, Shift+Insert and the context menu go through PasteFromClipboard and CheckPaste, and
 * committed input-method text goes through OnChar one character at a time. Each insertion ends in
 * InsertTyped, which applies upper-casing, the digits-only rule and the CP932 byte limit. After a
 * hook runs the widget is checked again, since the hook may have destroyed it.
 */
#include "platform/ui/EditWidget.h"

#include "platform/text/Text.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Keys.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>

namespace ui {

EditWidget::EditWidget(QWidget* parent) : QLineEdit(parent) {
    // The limit is ours, in bytes; Qt's own counts characters and must never cut first.
    setMaxLength(32767);
}

Edit* EditWidget::Wrapper() const {
    return dynamic_cast<Edit*>(Window::FromWidget(this));
}

void EditWidget::keyPressEvent(QKeyEvent* event) {
    const QPointer<EditWidget> self(this);
    const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    Edit* edit = Wrapper();
    const bool keyDefault = edit == nullptr || edit->OnKeyDown(KeyFromQt(event->key()), shift, ctrl);
    if (self.isNull())
        return;
    event->accept();
    // Ctrl+A selects the whole text: an editing key like Home or the arrows, not a typed character, so that
    // no filter that drops control characters swallows it.
    if (event->matches(QKeySequence::SelectAll)) {
        if (keyDefault)
            selectAll();
        return;
    }
    const unsigned ch = CharCodeOf(*event);
    if (ch != 0) {
        // A key that yields a character reaches OnChar whatever OnKeyDown answered. The wrapper is
        // fetched again here because the first hook has run in the meantime.
        edit = Wrapper();
        if (edit != nullptr && !edit->OnChar(ch))
            return;
        if (self.isNull())
            return;
        DefaultChar(ch, event);
        return;
    }
    if (!keyDefault)
        return;
    // Shift+Insert takes the filtered paste path instead of QLineEdit's own.
    if (event->key() == Qt::Key_Insert && shift) {
        PasteFromClipboard();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void EditWidget::DefaultChar(unsigned ch, QKeyEvent* event) {
    switch (ch) {
        case 8:   // Backspace
        case 3:   // Ctrl+C
        case 24:  // Ctrl+X
        case 26:  // Ctrl+Z
            // These characters keep Qt's handling of the original key event: delete back, copy,
            // cut and undo.
            QLineEdit::keyPressEvent(event);
            return;
        case 22:  // Ctrl+V
            PasteFromClipboard();
            return;
        default:
            break;
    }
    if (ch < 0x20) {
        // Any other control character inserts nothing, and the ignored event is passed on to the
        // parent widget, as Qt does with ignored key events.
        event->ignore();
        return;
    }
    InsertTyped(QString::fromUcs4(reinterpret_cast<const char32_t*>(&ch), 1), false);
}

void EditWidget::InsertTyped(const QString& typed, bool cutToFit) {
    if (isReadOnly() || typed.isEmpty())
        return;
    QString insert = upperCase ? typed.toUpper() : typed;
    if (digitsOnly) {
        for (const QChar c : insert) {
            // A single non-digit refuses the whole insertion, a paste included, with a beep.
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
                QApplication::beep();
                return;
            }
        }
    }
    const std::string current = text().toStdString();
    const std::string selected = selectedText().toStdString();
    // The selected bytes count as room because the insertion replaces them: with a limit of 10 and
    // text of 8 bytes, 2 of them selected, the room is 4. Signed arithmetic lets the room drop
    // below 0 when text set by the program already exceeds the limit.
    const long long room = static_cast<long long>(byteLimit) -
                           static_cast<long long>(text::Cp932Length(current)) +
                           static_cast<long long>(text::Cp932Length(selected));
    const std::string wanted = insert.toStdString();
    if (static_cast<long long>(text::Cp932Length(wanted)) > room) {
        // A typed character is inserted whole or refused with a beep. A paste keeps only what
        // Cp932Truncate leaves of it within the room, and beeps when no room is left.
        if (!cutToFit || room <= 0) {
            QApplication::beep();
            return;
        }
        insert = QString::fromStdString(text::Cp932Truncate(wanted, static_cast<std::size_t>(room)));
        if (insert.isEmpty())
            return;
    }
    QLineEdit::insert(insert);
}

void EditWidget::PasteFromClipboard() {
    if (isReadOnly())
        return;
    const QString clip = QApplication::clipboard()->text();
    if (clip.isEmpty())
        return;
    const QPointer<EditWidget> self(this);
    Edit* edit = Wrapper();
    // CheckPaste sees the whole clipboard text, before the cut to its first line.
    if (edit != nullptr && !edit->CheckPaste(clip.toStdString()))
        return;
    if (self.isNull())
        return;
    // A single-line field takes the clipboard's first line.
    QString line = clip;
    const qsizetype end = line.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    if (end >= 0)
        line.truncate(end);
    InsertTyped(line, true);
}

void EditWidget::inputMethodEvent(QInputMethodEvent* event) {
    const QString commit = event->commitString();
    if (commit.isEmpty()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    // Qt gets the event without its commit string, so it only updates the composition shown. The
    // committed text is inserted below through the hooks and the limit.
    QInputMethodEvent preedit(event->preeditString(), event->attributes());
    QLineEdit::inputMethodEvent(&preedit);
    const QPointer<EditWidget> self(this);
    for (const char32_t c : commit.toUcs4()) {
        Edit* edit = Wrapper();
        // A refused character is skipped and the rest of the commit still goes in. Each character
        // is weighed against the limit on its own.
        if (edit != nullptr && !edit->OnChar(static_cast<unsigned>(c)))
            continue;
        if (self.isNull())
            return;
        InsertTyped(QString::fromUcs4(&c, 1), false);
    }
}

void EditWidget::contextMenuEvent(QContextMenuEvent* event) {
    // A message handled while the menu is up may destroy this edit, and the menu with it.
    const QPointer<QMenu> menu = createStandardContextMenu();
    for (QAction* action : menu->actions()) {
        if (action->objectName() == QLatin1String("edit-paste")) {
            // The standard paste action is rewired to PasteFromClipboard, so a paste from the menu
            // is filtered like Ctrl+V.
            QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
            QObject::connect(action, &QAction::triggered, this, [this] { PasteFromClipboard(); });
        }
    }
    menu->exec(event->globalPos());
    // If the menu was destroyed during exec, the pointer is null and the delete does nothing.
    delete menu.data();
}

void EditWidget::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (Edit* edit = Wrapper()) {
        // The hook runs before the SetFocus notification, and the wrapper is looked up again in
        // between.
        edit->OnSetFocus();
        if (Edit* current = Wrapper())
            current->Notify(ui::Notify::SetFocus);
    }
}

void EditWidget::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (Edit* edit = Wrapper()) {
        edit->OnKillFocus();
        if (Edit* current = Wrapper())
            current->Notify(ui::Notify::KillFocus);
    }
}

}  // namespace ui
