#include "platform/ui/Fonts.h"

#include <QString>

namespace ui {

void InstallFontSubstitutes() {
    QFont::insertSubstitution(QString::fromUtf8(kGothicFace), QString::fromUtf8(kGothicSubstitute));
}

int PointsToPixels(int points) {
    return (points * 96 + 36) / 72;
}

QFont MakeFont(const FontDesc& desc) {
    QString face = QString::fromStdString(desc.face);
    if (face.startsWith(QLatin1Char('@')))
        face.remove(0, 1);
    QFont font(face);
    font.setPixelSize(desc.pixelHeight > 0 ? desc.pixelHeight : PointsToPixels(desc.pointSize));
    font.setBold(desc.bold);
    // The screens lay text out in fixed cells; hinting that changes widths from machine to machine would move
    // it.
    font.setStyleStrategy(QFont::PreferDefault);
    return font;
}

}  // namespace ui
