// Runs one gallery screen with fresh sample data: makes it as its caller does, calls `whileOpen` once it is
// up (a picture, the clipped-text check), then presses ESC as an operator would and reports whether that
// closed it.
#pragma once

#include <functional>

#include "gallery/GalleryScreen.h"

namespace gallery {

struct ScreenRun {
    bool opened = false;
    bool closedByEsc = false;
};

ScreenRun RunScreen(const GalleryScreen& screen, const std::function<void(ui::Dialog&)>& whileOpen);

}  // namespace gallery
