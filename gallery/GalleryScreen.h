// The every-screen list: each screen of the program once, made with sample data the way its caller makes it.
// The gallery command renders each to PNG; the every-screen test opens each, looks for clipped text and
// closes it with ESC. A new screen is one entry in Screens.cpp.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Dialog.h"

namespace gallery {

class SampleHost;

enum class Show {
    Modal,     // `make` returns the screen unmade; it runs with DoModal as its caller runs it
    Modeless,  // `make` makes and shows it (over host.Owner(), a page on its host, a frame...)
};

struct GalleryScreen {
    std::string name;  // picture file name, "<screen number>_<what it is>": "05_user_registration"
    Show show = Show::Modal;
    // Puts the screen's sample data in place (program-wide state, rows of the sample databases) and makes
    // the screen. May keep what it makes alive in `host` (host.Keep) — a parent window, an owner.
    std::function<std::unique_ptr<ui::Dialog>(SampleHost& host)> make;
};

// The table of Screens.cpp.
const std::vector<GalleryScreen>& Screens();

}  // namespace gallery
