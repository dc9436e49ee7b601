/*
 * Connects ui::Edit to its EditWidget. Text passes between them as UTF-8, while selection
 * positions are counted in CP932 bytes and converted to and from QString character indexes by the
 * two helpers below. Every setter reaches the widget through Line() and does nothing when no
 * EditWidget is attached; the getters then return empty text, 0 or false.
 */
#include "platform/ui/Edit.h"

#include "platform/text/Text.h"
#include "platform/ui/EditWidget.h"

namespace ui {

namespace {

// Byte offset (CP932) of a character index of the text, and back.
int ByteOfChar(const QString& text, int charIndex) {
    // Counts the bytes of everything before the index: in "ｱ漢a", index 2 gives 1 + 2 = 3.
    return static_cast<int>(text::Cp932Length(text.left(charIndex).toStdString()));
}

// Returns the first character whose starting byte is at or past `byte`, so a byte inside a
// double-byte character rounds up: in "漢a", byte 1 gives index 1. A surrogate pair is measured as
// one character, and a byte past the end gives the text's length.
int CharOfByte(const QString& text, int byte) {
    int bytes = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (bytes >= byte)
            return i;
        const int step = text.at(i).isHighSurrogate() ? 2 : 1;
        bytes += static_cast<int>(text::Cp932Length(text.mid(i, step).toStdString()));
        i += step - 1;
    }
    return static_cast<int>(text.size());
}

}  // namespace

bool Edit::Accepts(const QWidget* widget) const {
    return dynamic_cast<const EditWidget*>(widget) != nullptr;
}

EditWidget* Edit::Line() const {
    return dynamic_cast<EditWidget*>(Widget());
}

void Edit::Wire(QWidget* widget) {
    auto* line = dynamic_cast<EditWidget*>(widget);
    // The wrapper is looked up through Current at each change rather than captured, so Change goes
    // to whichever Edit the widget belongs to at that moment.
    QObject::connect(line, &QLineEdit::textChanged, line, [line](const QString&) {
        if (auto* current = Current<Edit>(line))
            current->Notify(ui::Notify::Change);
    });
}

void Edit::SetWindowText(std::string_view text) {
    if (EditWidget* w = Line()) {
        const QString value = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        // The text the field already holds is no change: a field that writes its own text back (padded,
        // formatted) notifies only when that alters it, and keeps its caret and selection otherwise.
        if (w->text() != value)
            w->setText(value);
    }
}

std::string Edit::GetWindowText() const {
    const EditWidget* w = Line();
    return w == nullptr ? std::string() : w->text().toStdString();
}

void Edit::SetLimitText(int bytes) {
    if (EditWidget* w = Line())
        w->byteLimit = bytes <= 0 ? 30000 : bytes;
}

int Edit::GetLimitText() const {
    const EditWidget* w = Line();
    return w == nullptr ? 0 : w->byteLimit;
}

void Edit::SetReadOnly(bool readOnly) {
    if (EditWidget* w = Line())
        w->setReadOnly(readOnly);
}

bool Edit::IsReadOnly() const {
    const EditWidget* w = Line();
    return w != nullptr && w->isReadOnly();
}

void Edit::SetPasswordMode(bool masked) {
    if (EditWidget* w = Line())
        w->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
}

void Edit::SetUpperCase(bool upper) {
    if (EditWidget* w = Line())
        w->upperCase = upper;
}

void Edit::SetDigitsOnly(bool digits) {
    if (EditWidget* w = Line())
        w->digitsOnly = digits;
}

void Edit::SetImeMode(bool on) {
    if (EditWidget* w = Line()) {
        w->setAttribute(Qt::WA_InputMethodEnabled, on);
        // With the input method off, the field also asks for Latin input without prediction.
        w->setInputMethodHints(on ? Qt::ImhNone : Qt::ImhPreferLatin | Qt::ImhNoPredictiveText);
    }
}

void Edit::GetSel(int& start, int& end) const {
    start = end = 0;
    const EditWidget* w = Line();
    if (w == nullptr)
        return;
    const QString text = w->text();
    if (w->hasSelectedText()) {
        const int s = w->selectionStart();
        const int e = s + static_cast<int>(w->selectedText().size());
        start = ByteOfChar(text, s);
        end = ByteOfChar(text, e);
        return;
    }
    start = end = ByteOfChar(text, w->cursorPosition());
}

void Edit::SetSel(int start, int end) {
    EditWidget* w = Line();
    if (w == nullptr)
        return;
    const QString text = w->text();
    if (start < 0) {
        w->deselect();
        return;
    }
    const int s = CharOfByte(text, start);
    // An end of -1 selects to the end of the text, so SetSel(0, -1) selects it all.
    const int e = end < 0 ? static_cast<int>(text.size()) : CharOfByte(text, end);
    if (s == e) {
        w->setCursorPosition(s);
        return;
    }
    // The caret stands at the end given last, as the operator would leave it.
    w->setSelection(s, e - s);
}

void Edit::ReplaceSel(std::string_view text) {
    // Goes straight to QLineEdit::insert, past InsertTyped, so neither the byte limit nor the
    // hooks apply to text the program inserts.
    if (EditWidget* w = Line())
        w->insert(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void Edit::Paste() {
    // Takes the same path as Ctrl+V, so CheckPaste, the first-line cut and the limit all apply.
    if (EditWidget* w = Line())
        w->PasteFromClipboard();
}

}  // namespace ui
