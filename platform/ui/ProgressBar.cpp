/*
 * Each method looks up the control's widget as a QProgressBar and works on that. When the widget
 * is missing or of another kind, SetRange and SetPos do nothing and every getter returns 0.
 */
#include "platform/ui/ProgressBar.h"

#include <QProgressBar>
#include <algorithm>

namespace ui {

bool ProgressBar::Accepts(const QWidget* widget) const {
    return qobject_cast<const QProgressBar*>(widget) != nullptr;
}

void ProgressBar::SetRange(int lower, int upper) {
    if (auto* w = qobject_cast<QProgressBar*>(Widget()))
        w->setRange(lower, upper);
}

int ProgressBar::SetPos(int position) {
    auto* w = qobject_cast<QProgressBar*>(Widget());
    if (w == nullptr)
        return 0;
    const int previous = w->value();
    // The position is held inside the current range: with a range of 0 to 100, SetPos(150) sets
    // 100 and still returns the position held before.
    w->setValue(std::clamp(position, w->minimum(), w->maximum()));
    return previous;
}

int ProgressBar::GetPos() const {
    const auto* w = qobject_cast<const QProgressBar*>(Widget());
    return w == nullptr ? 0 : w->value();
}

int ProgressBar::GetMin() const {
    const auto* w = qobject_cast<const QProgressBar*>(Widget());
    return w == nullptr ? 0 : w->minimum();
}

int ProgressBar::GetMax() const {
    const auto* w = qobject_cast<const QProgressBar*>(Widget());
    return w == nullptr ? 0 : w->maximum();
}

}  // namespace ui
