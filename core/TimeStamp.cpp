/*
 * Reads local time through a function pointer held atomically, so any thread may stamp while a
 * test swaps the source; every stamp and formatted "now" goes through LocalNow.
 */
#include "core/TimeStamp.h"

#include <array>
#include <atomic>

#include "platform/text/Text.h"

namespace {

std::tm SystemLocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return tm;
}

// Read by every thread that stamps or logs (the print thread writes the debug log too).
std::atomic<LocalClock> clockSource{&SystemLocalNow};

}  // namespace

std::tm LocalNow() {
    return clockSource.load()();
}

LocalClock SetLocalClock(LocalClock clock) {
    // A null clock puts the system source back, and the returned previous source lets a caller
    // restore it later.
    return clockSource.exchange(clock != nullptr ? clock : &SystemLocalNow);
}

std::string FormatTime(const char* format, const std::tm& tm) {
    std::array<char, 128> buf{};
    const std::size_t n = std::strftime(buf.data(), buf.size(), format, &tm);
    // strftime gives 0 when the result would not fit in 128 bytes, so an overlong result becomes
    // an empty string.
    return std::string(buf.data(), n);
}

void FormatNowCompact(std::string& out) {
    const std::tm tm = LocalNow();
    out = text::StrPrintf("%04d%02d%02d%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                          tm.tm_hour, tm.tm_min, tm.tm_sec);
}

std::string FormatNowCompact() {
    std::string s;
    FormatNowCompact(s);
    return s;
}
