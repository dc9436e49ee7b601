/*
 * Holds the owner thread's timer calls and the id of the one timer they set, so stopping kills
 * only a timer that was set; once DestroyWindow drops the calls, StartTimer fails.
 */
#include "cards/CTimerWnd.h"

void CTimerWnd::CreateTickWindow(SetTimerFn setTimer, KillTimerFn killTimer) {
    setTimer_ = std::move(setTimer);
    killTimer_ = std::move(killTimer);
}

bool CTimerWnd::StartTimer(unsigned milliseconds) {
    interval_ = milliseconds;
    if (!setTimer_ || interval_ == 0)
        return false;
    if (!setTimer_(kTimerId, interval_))
        return false;
    timerId_ = kTimerId;
    return true;
}

bool CTimerWnd::StopTimer() {
    if (timerId_ != 0 && killTimer_)
        killTimer_(timerId_);
    timerId_ = 0;
    return true;
}

void CTimerWnd::DestroyWindow() {
    StopTimer();
    setTimer_ = nullptr;
    killTimer_ = nullptr;
}
