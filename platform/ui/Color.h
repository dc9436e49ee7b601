// Colours. The screens give colours as Windows colour values, 0x00BBGGRR (0xFF0000 is blue, 0xC56A31 a mid
// blue); this is the one place where such a value becomes a Qt colour.
#pragma once

#include <QColor>
#include <cstdint>

namespace ui {

inline QColor ColorFromBgr(std::uint32_t bgr) {
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

// The Windows colour value of the given red, green and blue ("red 0, green 0, blue 255" is 0xFF0000).
inline constexpr std::uint32_t Bgr(int red, int green, int blue) {
    return static_cast<std::uint32_t>(red & 0xFF) | (static_cast<std::uint32_t>(green & 0xFF) << 8) |
           (static_cast<std::uint32_t>(blue & 0xFF) << 16);
}

}  // namespace ui
