// The wait cursor for as long as the object lives.
#pragma once

namespace ui {

class WaitCursor {
  public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    static bool Showing();
};

}  // namespace ui
