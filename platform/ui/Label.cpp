#include "platform/ui/Label.h"

#include "platform/ui/Color.h"

#include <QLabel>

namespace ui {

bool Label::Accepts(const QWidget* widget) const {
    return qobject_cast<const QLabel*>(widget) != nullptr;
}

void Label::SetWindowText(std::string_view text) {
    if (auto* w = qobject_cast<QLabel*>(Widget())) {
        w->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    }
}

std::string Label::GetWindowText() const {
    const auto* w = qobject_cast<const QLabel*>(Widget());
    return w == nullptr ? std::string() : w->text().toStdString();
}

void Label::SetTextColor(std::uint32_t bgr) {
    if (QWidget* w = Widget()) {
        QPalette p = w->palette();
        p.setColor(QPalette::WindowText, ColorFromBgr(bgr));
        p.setColor(QPalette::Text, ColorFromBgr(bgr));
        w->setPalette(p);
    }
}

void Label::SetBackColor(std::uint32_t bgr) {
    if (QWidget* w = Widget()) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, ColorFromBgr(bgr));
        w->setPalette(p);
        w->setAutoFillBackground(true);
    }
}

void Label::SetTransparent(bool transparent) {
    if (QWidget* w = Widget())
        w->setAutoFillBackground(!transparent);
}

}  // namespace ui
