/*
 * Wraps a QLabel as static text or a picture area: text goes to the label's text, colours into its
 * palette, and pictures are scaled to the label's contents rectangle at the moment they are set.
 */
#include "platform/ui/Label.h"

#include "platform/ui/Color.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>

namespace ui {

bool Label::Accepts(const QWidget* widget) const {
    return qobject_cast<const QLabel*>(widget) != nullptr;
}

void Label::SetWindowText(std::string_view text) {
    if (auto* w = qobject_cast<QLabel*>(Widget())) {
        w->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    }
}

bool Label::SetPicture(const std::string& path) {
    const QImage image(QString::fromStdString(path));
    SetPicture(image);
    // The image is applied before the result is known, so a failed load also empties the area.
    return !image.isNull();
}

void Label::SetPicture(const QImage& image) {
    auto* w = qobject_cast<QLabel*>(Widget());
    if (w == nullptr)
        return;
    if (image.isNull()) {
        w->clear();
        return;
    }
    w->setAlignment(Qt::AlignCenter);
    // Scaling happens once here, so a label resized later keeps the picture at its earlier size.
    w->setPixmap(QPixmap::fromImage(
        image.scaled(w->contentsRect().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

bool Label::HasPicture() const {
    const auto* w = qobject_cast<const QLabel*>(Widget());
    return w != nullptr && !w->pixmap().isNull();
}

std::string Label::GetWindowText() const {
    const auto* w = qobject_cast<const QLabel*>(Widget());
    return w == nullptr ? std::string() : w->text().toStdString();
}

void Label::SetTextColor(std::uint32_t bgr) {
    if (QWidget* w = Widget()) {
        QPalette p = w->palette();
        p.setColor(QPalette::WindowText, ColorFromBgr(bgr));
        // Both roles are set, so the colour holds whichever of the two the widget paints with.
        p.setColor(QPalette::Text, ColorFromBgr(bgr));
        w->setPalette(p);
    }
}

void Label::SetBackColor(std::uint32_t bgr) {
    if (QWidget* w = Widget()) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, ColorFromBgr(bgr));
        w->setPalette(p);
        // A palette Window colour shows only while the widget fills its background;
        // SetTransparent(true) afterwards hides it again.
        w->setAutoFillBackground(true);
    }
}

void Label::SetTransparent(bool transparent) {
    if (QWidget* w = Widget())
        w->setAutoFillBackground(!transparent);
}

}  // namespace ui
