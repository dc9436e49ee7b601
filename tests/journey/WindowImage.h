// What the X server shows of one window, or of the whole screen, as colours: read with one GetImage request
// on the window itself.
//
// xwd is no good for this here: where windows of more than one colormap share the area (the program's windows
// carry a colormap of their own, the window manager's frames the screen's), it pieces the picture together
// from reads of single windows, and boxes of the editor, the terminal selection and the print screen came out
// black while the screen showed them drawn.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class WindowImage {
  public:
    // Reads the window `window` (its id in decimal, as xdotool prints it; empty: the root window, that is the
    // whole screen) of the display `display` (":N"). What lies outside the screen stays black. Nothing when
    // it could not be read; `problem` then says why.
    static std::optional<WindowImage> Read(const std::string& display, const std::string& window,
                                           std::string& problem);

    int Width() const { return width_; }
    int Height() const { return height_; }
    // The colour at (x, y) as 0xRRGGBB.
    std::uint32_t At(int x, int y) const {
        return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                       static_cast<std::size_t>(x)];
    }
    // Whether every pixel has one colour: a window mapped but not drawn yet.
    bool Blank() const;

    // Writes the picture as an X window dump (24-bit TrueColor, 32 bits a pixel, most significant byte
    // first), the format image tools read; false when it could not be written.
    bool WriteXwd(const std::string& path, const std::string& name) const;

  private:
    WindowImage(int width, int height)
        : width_(width),
          height_(height),
          pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0) {}

    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> pixels_;
};
