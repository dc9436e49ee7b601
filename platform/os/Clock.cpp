/*
 * Reads the monotonic clock as wrapping 32-bit milliseconds and polls a condition against it.
 */
#include "platform/os/Clock.h"

#include <unistd.h>

#include <ctime>

namespace os {

std::uint32_t TickCount() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const auto ms =
        static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    // The cast keeps the low 32 bits, so the count wraps every 2^32 ms.
    return static_cast<std::uint32_t>(ms);
}

bool PollUntil(int timeoutMs, int stepMs, const std::function<bool()>& done) {
    const std::uint32_t start = TickCount();
    for (;;) {
        // `done` is always tried once, even with a zero timeout.
        if (done()) {
            return true;
        }
        // Unsigned subtraction keeps the elapsed time right across a wrap.
        if (TicksElapsed(start, TickCount()) >= static_cast<std::uint32_t>(timeoutMs)) {
            return false;
        }
        usleep(static_cast<useconds_t>(stepMs) * 1000u);
    }
}

}  // namespace os
