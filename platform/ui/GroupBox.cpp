/*
 * Binds the control to a QGroupBox and maps the control's window text onto the box's title,
 * converting between UTF-8 strings and QString.
 */
#include "platform/ui/GroupBox.h"

#include <QGroupBox>

namespace ui {

bool GroupBox::Accepts(const QWidget* widget) const {
    return qobject_cast<const QGroupBox*>(widget) != nullptr;
}

void GroupBox::SetWindowText(std::string_view text) {
    if (auto* w = qobject_cast<QGroupBox*>(Widget())) {
        w->setTitle(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    }
}

std::string GroupBox::GetWindowText() const {
    const auto* w = qobject_cast<const QGroupBox*>(Widget());
    // A widget that is not a QGroupBox reads as an empty title.
    return w == nullptr ? std::string() : w->title().toStdString();
}

}  // namespace ui
