/*
 * Maps Button onto any Qt abstract button. Accepts decides which widgets it binds to, Wire turns
 * the widget's clicked signal into a Clicked notification, and the accessors fall back to empty
 * text, false, or doing nothing when the widget is not a button.
 */
#include "platform/ui/Button.h"

#include <QAbstractButton>
#include <QPushButton>

namespace ui {

bool Button::Accepts(const QWidget* widget) const {
    return qobject_cast<const QAbstractButton*>(widget) != nullptr;
}

void Button::Wire(QWidget* widget) {
    auto* button = qobject_cast<QAbstractButton*>(widget);
    // The Button is looked up again at each click; if none is found, the click is not reported.
    QObject::connect(button, &QAbstractButton::clicked, button, [button] {
        if (auto* current = Current<Button>(button))
            current->Notify(ui::Notify::Clicked);
    });
}

void Button::SetWindowText(std::string_view text) {
    if (auto* w = qobject_cast<QAbstractButton*>(Widget())) {
        w->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    }
}

std::string Button::GetWindowText() const {
    const auto* w = qobject_cast<const QAbstractButton*>(Widget());
    return w == nullptr ? std::string() : w->text().toStdString();
}

void Button::Click() {
    auto* w = qobject_cast<QAbstractButton*>(Widget());
    // `click()` emits `clicked`, so a program click notifies Clicked through Wire just like an
    // operator click.
    if (w != nullptr && w->isEnabled())
        w->click();
}

bool Button::IsDefault() const {
    const auto* w = qobject_cast<const QPushButton*>(Widget());
    return w != nullptr && w->isDefault();
}

bool Button::GetCheck() const {
    const auto* w = qobject_cast<const QAbstractButton*>(Widget());
    return w != nullptr && w->isChecked();
}

// `setChecked` does not emit `clicked`, so no Clicked notification follows.
void Button::SetCheck(bool checked) {
    if (auto* w = qobject_cast<QAbstractButton*>(Widget()))
        w->setChecked(checked);
}

}  // namespace ui
