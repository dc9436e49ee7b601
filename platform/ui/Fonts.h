// Fonts from the screens' descriptions. The Japanese faces the screens name are not on a Linux machine: they
// are substituted by the installed IPA Gothic faces once, at start-up (InstallFontSubstitutes).
#pragma once

#include "platform/ui/Geometry.h"

#include <QFont>

namespace ui {

// The screens' Japanese face and the face that stands in for it.
inline constexpr const char* kGothicFace = "ＭＳ ゴシック";
inline constexpr const char* kGothicSubstitute = "IPAGothic";

void InstallFontSubstitutes();
QFont MakeFont(const FontDesc& desc);
// Pixel height of a point size at the screens' 96 dots per inch.
int PointsToPixels(int points);

}  // namespace ui
