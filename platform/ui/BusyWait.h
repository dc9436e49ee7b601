// Waiting for something outside the program (a child process) without freezing the screens: on the UI thread
// a small application-modal window with the given text stands while the wait lasts, so every window keeps
// painting while the operator's input is held off; on any other thread the caller simply sleeps between
// checks.
#pragma once

#include <functional>
#include <string_view>

namespace ui {

// Returns once `done` answers true; it is asked every `pollMs` milliseconds.
void BusyWait(const std::function<bool()>& done, std::string_view text, int pollMs = 20);

// Whether a BusyWait window is up (tests look for the waiting window with it).
bool BusyWaitShowing();

}  // namespace ui
