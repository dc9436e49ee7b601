// A control of a screen by its ID, as the class that drives it. The IDs come from the screen's own template,
// so a missing or different control is a programming error.
#pragma once

#include <stdexcept>
#include <string>

#include "platform/ui/Window.h"

template <class T>
T& DlgItem(const ui::Window& window, int id) {
    T* control = dynamic_cast<T*>(window.GetDlgItem(id));
    if (control == nullptr) {
        throw std::logic_error("no control " + std::to_string(id) + " of the expected kind");
    }
    return *control;
}
