// The millisecond clock: 32 bits, monotonic, wrapping every 49.7 days like the tick counts the program's
// time-outs were written for. Compare ticks only through these helpers, which stay right across the wrap as
// long as the two ticks are less than 2^31 ms (24.8 days) apart.
#pragma once

#include <cstdint>
#include <functional>

namespace os {

// Milliseconds since an arbitrary fixed point (boot), modulo 2^32.
std::uint32_t TickCount();

// Milliseconds from `since` to `now`, across a wrap.
inline std::uint32_t TicksElapsed(std::uint32_t since, std::uint32_t now) {
    return now - since;
}

// True when tick `a` comes before tick `b`.
inline bool TickBefore(std::uint32_t a, std::uint32_t b) {
    return static_cast<std::int32_t>(a - b) < 0;
}

// True when `now` has reached or passed `deadline`.
inline bool TickReached(std::uint32_t now, std::uint32_t deadline) {
    return !TickBefore(now, deadline);
}

// Calls `done` until it returns true or `timeoutMs` has passed, sleeping `stepMs` in between; true when done.
// For waits the system offers no time-out for.
bool PollUntil(int timeoutMs, int stepMs, const std::function<bool()>& done);

}  // namespace os
