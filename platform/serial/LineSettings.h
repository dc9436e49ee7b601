// Line settings and time-outs of a serial port, in the terms the callers think in (the Windows-style groups),
// independent of how the kernel stores them.
#pragma once

#include <cstdint>

namespace serial {

enum class Parity { None, Odd, Even, Mark, Space };
enum class StopBits { One, OneAndHalf, Two };

// How a control line is driven. Linux has no DTR handshake and no RTS toggle; Port drives such a line on.
enum class LineControl { Off, On, Handshake, Toggle };

struct LineSettings {
    std::uint32_t baud =
        9600;          // any rate; rates without a kernel constant go through the arbitrary-rate call
    int dataBits = 8;  // 5 to 8
    Parity parity = Parity::None;
    StopBits stopBits = StopBits::One;  // one and a half is what a UART gives for "two" with 5 data bits
    bool parityCheck = false;           // check incoming parity; a bad byte then reads as a space
    LineControl dtr = LineControl::On;
    LineControl rts = LineControl::On;
    bool ctsOutFlow = false;  // output waits for CTS (the kernel couples this with RTS input flow)
    bool dsrOutFlow = false;  // kept for the caller; Linux has no DSR flow control
    bool xonXoffOut = false;
    bool xonXoffIn = false;
};

// Read and write time-outs with the Windows meaning, in milliseconds:
// - a read returns when the count has come, when readInterval passes between two bytes (after the first one),
//   or when readTotalMultiplier * count + readTotalConstant passes in all; a zero part is not used, and all
//   zero waits for the whole count;
// - readInterval == kNoWait with both total parts zero returns at once with whatever is queued;
// - a write gives up after writeTotalMultiplier * count + writeTotalConstant (both zero: no limit).
struct Timeouts {
    static constexpr std::uint32_t kNoWait = 0xFFFFFFFFu;
    std::uint32_t readInterval = 0;
    std::uint32_t readTotalMultiplier = 0;
    std::uint32_t readTotalConstant = 0;
    std::uint32_t writeTotalMultiplier = 0;
    std::uint32_t writeTotalConstant = 0;
};

// Modem-status bits (ModemLines::Status) and line-error bits (ModemLines::TakeLineErrors).
enum ModemStatusBit : std::uint32_t { kCts = 0x10, kDsr = 0x20, kRing = 0x40, kDcd = 0x80 };
enum LineErrorBit : std::uint32_t {
    kRxOverflow = 0x01,
    kOverrun = 0x02,
    kParityError = 0x04,
    kFramingError = 0x08,
    kBreak = 0x10
};

}  // namespace serial
