#include "app/TermScreens.h"

#include <array>
#include <cstddef>

namespace {

std::array<TermScreenOpener, static_cast<std::size_t>(TermScreen::Count)>& Openers() {
    static std::array<TermScreenOpener, static_cast<std::size_t>(TermScreen::Count)> openers;
    return openers;
}

}  // namespace

void SetTermScreen(TermScreen screen, TermScreenOpener open) {
    Openers().at(static_cast<std::size_t>(screen)) = std::move(open);
}

bool OpenTermScreen(TermScreen screen, ui::Window& caller) {
    // A copy: the screen may plug screens in or out while it runs.
    const TermScreenOpener open = Openers().at(static_cast<std::size_t>(screen));
    if (!open) {
        return false;
    }
    open(caller);
    return true;
}
