// Combo and list boxes made with the Sort style keep their items in order: AddString puts an item after
// every item that sorts before or equal to it (letters compared without regard to case); InsertString puts it
// where it is told.
#pragma once

#include <QString>
#include <QVariant>
#include <QWidget>

namespace ui {

inline constexpr const char* kSortedProperty = "quilmar.sorted";

inline void MarkSorted(QWidget* widget) {
    widget->setProperty(kSortedProperty, true);
}

inline bool IsSorted(const QWidget* widget) {
    return widget->property(kSortedProperty).toBool();
}

template <class TextAt>
int SortedPosition(int count, TextAt textAt, const QString& text) {
    int low = 0;
    int high = count;
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (QString::compare(textAt(mid), text, Qt::CaseInsensitive) <= 0) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return low;
}

}  // namespace ui
