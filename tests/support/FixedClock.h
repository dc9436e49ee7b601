// A wall clock that stands still for one test: every stamp, log line and clock frame the program makes while
// the object lives reads the time it was given. Choose fields that all differ (2031-04-27 13:52:08), so that
// two fields swapped, or one shifted, show.
#pragma once

#include <ctime>

#include "core/TimeStamp.h"

class FixedClock {
  public:
    FixedClock(int year, int month, int day, int hour, int minute, int second) {
        std::tm t{};
        t.tm_year = year - 1900;
        t.tm_mon = month - 1;
        t.tm_mday = day;
        t.tm_hour = hour;
        t.tm_min = minute;
        t.tm_sec = second;
        t.tm_isdst = -1;
        Now() = t;
        previous_ = SetLocalClock(&Read);
    }
    ~FixedClock() { SetLocalClock(previous_); }
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;

  private:
    static std::tm& Now() {
        static std::tm now{};
        return now;
    }
    static std::tm Read() { return Now(); }

    LocalClock previous_ = nullptr;
};
