// The reader thread's tick: a timer of the thread itself, whose every expiry comes back to the same thread as
// one WM_READER_TICK thread message. It runs from a start of the reader to the next stop.
#pragma once

#include <functional>

class CTimerWnd {
  public:
    static constexpr unsigned kTimerId = 10;
    using SetTimerFn = std::function<bool(unsigned id, unsigned milliseconds)>;
    using KillTimerFn = std::function<bool(unsigned id)>;

    // `setTimer` and `killTimer` are the owner thread's own timer calls; the window lives on that thread.
    void CreateTickWindow(SetTimerFn setTimer, KillTimerFn killTimer);
    // True when a timer was set (the window exists and the interval is not 0).
    bool StartTimer(unsigned milliseconds);
    bool StopTimer();
    void DestroyWindow();
    bool Running() const { return timerId_ != 0; }

  private:
    SetTimerFn setTimer_;
    KillTimerFn killTimer_;
    unsigned interval_ = 0;
    unsigned timerId_ = 0;  // 0: no timer set
};
