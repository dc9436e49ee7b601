/*
 * Drives a QComboBox through the ComboBox control's index-based calls: adding, inserting and
 * deleting items, selecting by index or text, item data, and change notifications. Each method
 * looks the QComboBox up again and returns kNone, an empty string, 0 or false when there is none.
 * Calls made by the program block the combo's signals, so only the operator's choices and typing
 * reach Notify through the connections Wire makes.
 */
#include "platform/ui/ComboBox.h"

#include "platform/ui/SortedItems.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

namespace ui {

namespace {
// The size is passed explicitly, so string_views that are not null-terminated convert correctly.
QString Q(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
}  // namespace

bool ComboBox::Accepts(const QWidget* widget) const {
    return qobject_cast<const QComboBox*>(widget) != nullptr;
}

void ComboBox::Wire(QWidget* widget) {
    auto* combo = qobject_cast<QComboBox*>(widget);
    // activated fires only on the operator's choice. SelEndOk follows SelChange only if the same
    // ComboBox is still current after the SelChange handler has run.
    QObject::connect(combo, &QComboBox::activated, combo, [combo](int) {
        if (auto* current = Current<ComboBox>(combo)) {
            current->Notify(ui::Notify::SelChange);
            if (Current<ComboBox>(combo) == current)
                current->Notify(ui::Notify::SelEndOk);
        }
    });
    // Typing is only reported for combos that are editable when Wire runs.
    if (combo->isEditable()) {
        QObject::connect(combo, &QComboBox::editTextChanged, combo, [combo](const QString&) {
            if (auto* current = Current<ComboBox>(combo))
                current->Notify(ui::Notify::Change);
        });
    }
}

void ComboBox::SetWindowText(std::string_view text) {
    auto* w = qobject_cast<QComboBox*>(Widget());
    if (w == nullptr)
        return;
    // A non-editable combo selects the first item starting with the text; when nothing matches,
    // the selection is left as it was.
    if (w->isEditable()) {
        w->setEditText(Q(text));
    } else {
        SelectString(text);
    }
}

std::string ComboBox::GetWindowText() const {
    const auto* w = qobject_cast<const QComboBox*>(Widget());
    return w == nullptr ? std::string() : w->currentText().toStdString();
}

int ComboBox::AddString(std::string_view text) {
    const auto* w = qobject_cast<const QComboBox*>(Widget());
    // A sorted combo inserts at the position SortedPosition finds among the current items;
    // otherwise the item goes to the end.
    if (w == nullptr || !IsSorted(w))
        return InsertString(-1, text);
    return InsertString(SortedPosition(
                            w->count(), [w](int i) { return w->itemText(i); }, Q(text)),
                        text);
}

int ComboBox::InsertString(int index, std::string_view text) {
    auto* w = qobject_cast<QComboBox*>(Widget());
    if (w == nullptr)
        return kNone;
    const QSignalBlocker block(w);
    // A negative or out-of-range index appends: with 3 items, index 7 inserts at 3.
    const int at = index < 0 || index > w->count() ? w->count() : index;
    const int current = w->currentIndex();
    w->insertItem(at, Q(text));
    // Adding items never selects one; only the program or the operator does.
    w->setCurrentIndex(current < 0 ? -1 : (current >= at ? current + 1 : current));
    return at;
}

int ComboBox::DeleteString(int index) {
    auto* w = qobject_cast<QComboBox*>(Widget());
    if (w == nullptr || index < 0 || index >= w->count())
        return kNone;
    const QSignalBlocker block(w);
    w->removeItem(index);
    // Returns the number of items left.
    return w->count();
}

void ComboBox::ResetContent() {
    if (auto* w = qobject_cast<QComboBox*>(Widget())) {
        const QSignalBlocker block(w);
        w->clear();
        // Clearing is followed by index -1, so the combo ends with nothing selected.
        w->setCurrentIndex(-1);
    }
}

int ComboBox::GetCount() const {
    const auto* w = qobject_cast<const QComboBox*>(Widget());
    return w == nullptr ? 0 : w->count();
}

int ComboBox::GetCurSel() const {
    const auto* w = qobject_cast<const QComboBox*>(Widget());
    return w == nullptr ? kNone : w->currentIndex();
}

int ComboBox::SetCurSel(int index) {
    auto* w = qobject_cast<QComboBox*>(Widget());
    if (w == nullptr)
        return kNone;
    const QSignalBlocker block(w);
    // An out-of-range index clears the selection and returns kNone rather than keeping the old
    // one.
    if (index < 0 || index >= w->count()) {
        w->setCurrentIndex(-1);
        return kNone;
    }
    w->setCurrentIndex(index);
    return index;
}

std::string ComboBox::GetLBText(int index) const {
    const auto* w = qobject_cast<const QComboBox*>(Widget());
    if (w == nullptr || index < 0 || index >= w->count())
        return {};
    return w->itemText(index).toStdString();
}

int ComboBox::FindStringExact(std::string_view text) const {
    const auto* w = qobject_cast<const QComboBox*>(Widget());
    // MatchFixedString compares whole texts, ignoring case; the result is -1 when no item matches.
    return w == nullptr ? kNone : w->findText(Q(text), Qt::MatchFixedString);
}

int ComboBox::SelectString(std::string_view text) {
    const auto* w = qobject_cast<const QComboBox*>(Widget());
    if (w == nullptr)
        return kNone;
    // Prefix match, ignoring case; the first matching item is selected through SetCurSel, so no
    // signal fires.
    const int index = w->findText(Q(text), Qt::MatchStartsWith);
    return index < 0 ? kNone : SetCurSel(index);
}

bool ComboBox::SetItemData(int index, std::uintptr_t data) {
    auto* w = qobject_cast<QComboBox*>(Widget());
    if (w == nullptr || index < 0 || index >= w->count())
        return false;
    // Stored as qulonglong, which holds any uintptr_t value; GetItemData returns 0 both for a
    // stored 0 and for a bad index.
    w->setItemData(index, QVariant::fromValue<qulonglong>(data));
    return true;
}

std::uintptr_t ComboBox::GetItemData(int index) const {
    const auto* w = qobject_cast<const QComboBox*>(Widget());
    if (w == nullptr || index < 0 || index >= w->count())
        return 0;
    return static_cast<std::uintptr_t>(w->itemData(index).toULongLong());
}

}  // namespace ui
