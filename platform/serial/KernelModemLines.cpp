/*
 * Drives a serial port's modem lines and reads their status and error counters through tty ioctls,
 * turning kernel bits into the serial namespace's flags. TakeLineErrors reports which error
 * counters moved since the previous call or the construction, so each burst of errors is reported
 * once.
 */
#include "platform/serial/KernelModemLines.h"

#include "platform/serial/LineSettings.h"

#include <sys/ioctl.h>

namespace serial {

KernelModemLines::KernelModemLines(int fd) : fd_(fd) {
    // Counters are cumulative since the driver loaded; start from what they are now.
    haveCounts_ = ioctl(fd_, TIOCGICOUNT, &lastCounts_) == 0;
}

bool KernelModemLines::SetBit(int bit, bool on) {
    return ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit) == 0;
}

bool KernelModemLines::SetDtr(bool on) {
    return SetBit(TIOCM_DTR, on);
}

bool KernelModemLines::SetRts(bool on) {
    return SetBit(TIOCM_RTS, on);
}

bool KernelModemLines::SetBreak(bool on) {
    return ioctl(fd_, on ? TIOCSBRK : TIOCCBRK) == 0;
}

// Zero on failure too, so a failed read looks the same as every line being low.
std::uint32_t KernelModemLines::Status() {
    int bits = 0;
    if (ioctl(fd_, TIOCMGET, &bits) != 0) {
        return 0;
    }
    std::uint32_t status = 0;
    if (bits & TIOCM_CTS)
        status |= kCts;
    if (bits & TIOCM_DSR)
        status |= kDsr;
    if (bits & TIOCM_RNG)
        status |= kRing;
    if (bits & TIOCM_CAR)
        status |= kDcd;
    return status;
}

std::uint32_t KernelModemLines::TakeLineErrors() {
    serial_icounter_struct now{};
    if (ioctl(fd_, TIOCGICOUNT, &now) != 0) {
        return 0;
    }
    std::uint32_t errors = 0;
    // Without a starting snapshot (the constructor's ioctl failed), the first call only records
    // the counters and reports nothing.
    if (haveCounts_) {
        if (now.frame != lastCounts_.frame)
            errors |= kFramingError;
        if (now.parity != lastCounts_.parity)
            errors |= kParityError;
        if (now.overrun != lastCounts_.overrun)
            errors |= kOverrun;
        if (now.buf_overrun != lastCounts_.buf_overrun)
            errors |= kRxOverflow;
        if (now.brk != lastCounts_.brk)
            errors |= kBreak;
    }
    lastCounts_ = now;
    haveCounts_ = true;
    return errors;
}

}  // namespace serial
