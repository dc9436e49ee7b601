/*
 * Adapts a QListWidget to an index-based list: items are inserted, deleted, selected and read by
 * row, with a pointer-sized value stored per item under Qt::UserRole. Program-side changes run
 * under a QSignalBlocker, so only the operator's actions reach the signals Wire connects and
 * become SelChange or DoubleClick. Out-of-range indices return kNone, 0, false or empty text
 * without touching the widget.
 */
#include "platform/ui/ListBox.h"

#include "platform/ui/SortedItems.h"

#include <QListWidget>
#include <QSignalBlocker>

namespace ui {

bool ListBox::Accepts(const QWidget* widget) const {
    return qobject_cast<const QListWidget*>(widget) != nullptr;
}

void ListBox::Wire(QWidget* widget) {
    auto* list = qobject_cast<QListWidget*>(widget);
    // Fires for keyboard and mouse moves alike; SetCurSel is blocked, so it never arrives here.
    QObject::connect(list, &QListWidget::currentRowChanged, list, [list](int) {
        if (auto* current = Current<ListBox>(list))
            current->Notify(ui::Notify::SelChange);
    });
    QObject::connect(list, &QListWidget::itemDoubleClicked, list, [list](QListWidgetItem*) {
        if (auto* current = Current<ListBox>(list))
            current->Notify(ui::Notify::DoubleClick);
    });
}

int ListBox::AddString(std::string_view text) {
    const auto* w = qobject_cast<const QListWidget*>(Widget());
    // An unsorted list appends; a sorted one inserts where SortedPosition places the text among
    // the existing items.
    if (w == nullptr || !IsSorted(w))
        return InsertString(-1, text);
    const QString item = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    return InsertString(SortedPosition(
                            w->count(), [w](int i) { return w->item(i)->text(); }, item),
                        text);
}

int ListBox::InsertString(int index, std::string_view text) {
    auto* w = qobject_cast<QListWidget*>(Widget());
    if (w == nullptr)
        return kNone;
    const QSignalBlocker block(w);
    // An index below 0 or past the end appends: with 3 items, InsertString(7, ...) and
    // InsertString(-1, ...) both land at row 3 and return 3.
    const int at = index < 0 || index > w->count() ? w->count() : index;
    w->insertItem(at, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    return at;
}

int ListBox::DeleteString(int index) {
    auto* w = qobject_cast<QListWidget*>(Widget());
    if (w == nullptr || index < 0 || index >= w->count())
        return kNone;
    const QSignalBlocker block(w);
    // takeItem hands the item over, so it is deleted here; the result is the count left.
    delete w->takeItem(index);
    return w->count();
}

void ListBox::ResetContent() {
    if (auto* w = qobject_cast<QListWidget*>(Widget())) {
        const QSignalBlocker block(w);
        w->clear();
    }
}

int ListBox::GetCount() const {
    const auto* w = qobject_cast<const QListWidget*>(Widget());
    return w == nullptr ? 0 : w->count();
}

int ListBox::GetCurSel() const {
    const auto* w = qobject_cast<const QListWidget*>(Widget());
    if (w == nullptr)
        return kNone;
    const auto selected = w->selectedItems();
    // The selection is read rather than the current row, so a current row with nothing selected
    // reports kNone.
    return selected.isEmpty() ? kNone : w->row(selected.first());
}

int ListBox::SetCurSel(int index) {
    auto* w = qobject_cast<QListWidget*>(Widget());
    if (w == nullptr)
        return kNone;
    const QSignalBlocker block(w);
    // Any out-of-range index, kNone included, clears the selection and returns kNone.
    if (index < 0 || index >= w->count()) {
        w->clearSelection();
        return kNone;
    }
    w->setCurrentRow(index);
    return index;
}

std::string ListBox::GetText(int index) const {
    const auto* w = qobject_cast<const QListWidget*>(Widget());
    if (w == nullptr || index < 0 || index >= w->count())
        return {};
    return w->item(index)->text().toStdString();
}

bool ListBox::SetItemData(int index, std::uintptr_t data) {
    auto* w = qobject_cast<QListWidget*>(Widget());
    if (w == nullptr || index < 0 || index >= w->count())
        return false;
    w->item(index)->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(data));
    return true;
}

std::uintptr_t ListBox::GetItemData(int index) const {
    const auto* w = qobject_cast<const QListWidget*>(Widget());
    if (w == nullptr || index < 0 || index >= w->count())
        return 0;
    return static_cast<std::uintptr_t>(w->item(index)->data(Qt::UserRole).toULongLong());
}

}  // namespace ui
