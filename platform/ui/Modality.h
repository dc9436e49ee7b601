// Modality as the screens expect it: a modal window blocks the windows it belongs to (its owner, the owner's
// owner and so on), not the whole application, so a window made while it runs (the session window, a notice,
// a message box asked for by a worker) takes input; every such window is owned and stands above its owner.
// A window that is disabled or blocked by a modal window takes no input: no keys reach its hooks and its
// close box does nothing.
#pragma once

#include <QPointer>
#include <QWidget>

namespace ui {

// The window a new window without an owner of its own belongs to: the innermost modal window, else the
// active one (`orActive`); null when there is none.
QWidget* CurrentOwner(bool orActive = true);

// Makes `window` modal over the windows it belongs to: window-modal when it has an owner, application-modal
// when it has none (nothing else is then in front of the operator).
void MakeOwnerModal(QWidget* window);

// The property the application keeps on each window while a modal window blocks it (from Qt's
// WindowBlocked / WindowUnblocked events).
inline constexpr char kBlockedProperty[] = "ui_blockedByModal";

// Whether the window that holds `widget` takes input now: it is enabled and no modal window blocks it.
bool TakesInput(const QWidget* widget);

// Brings a window of its own to the front and makes it the active one.
void Activate(QWidget* window);

// The window the operator is sent to when activating `window`, which takes no input: the last shown window it
// owns that takes input, looked for through the owned windows' own; null when there is none.
QWidget* OwnedWindowTakingInput(const QWidget* window);

// Made just before a window of its own goes (a dialog is destroyed, a message box or the waiting notice
// ends): when the window holds the input — it, or a window it owns, is the active window, or the program has
// the input and no window holds it, as right after a box over it was answered — its owner is made the active
// window once this object goes, after the window. Left to itself the window manager picks a window of its own
// choosing: when a box and the window beneath it go one right after the other (answered, then the screen ends
// in the same handler) it may still try the window that is going, and leave the input on no window.
class InputHandBack {
  public:
    explicit InputHandBack(const QWidget* window);
    ~InputHandBack();
    InputHandBack(const InputHandBack&) = delete;
    InputHandBack& operator=(const InputHandBack&) = delete;

  private:
    QPointer<QWidget> owner_;
};

// Disabling a window leaves the windows it owns as they were (the session window runs over its disabled
// owner): called after `window` was disabled.
void KeepOwnedWindowsEnabled(QWidget* window);

}  // namespace ui
