// The 32-bit results of the reader library. Library-level outcomes use the 0x5253xxxx and 0x4946xxxx ranges,
// a reader that refuses a frame gives 0x444546xx, and anything else is the card's own 16-bit status word
// (0x9000 = success).
#pragma once

#include <cstdint>

namespace quoril {

inline constexpr std::uint32_t kOk = 0x52530000;
inline constexpr std::uint32_t kUsbStillListed = 0x52530010;
inline constexpr std::uint32_t kOpenFailed = 0x52538000;
inline constexpr std::uint32_t kAlreadyOpen = 0x52538001;
inline constexpr std::uint32_t kReplyTimeout = 0x52538002;
inline constexpr std::uint32_t kLineErrorOther = 0x52538003;
inline constexpr std::uint32_t kReadFailed = 0x52538004;
inline constexpr std::uint32_t kStopped = 0x52538005;
inline constexpr std::uint32_t kWriteFailed = 0x52538006;
inline constexpr std::uint32_t kBadCheckByte = 0x52538007;
inline constexpr std::uint32_t kNotOpen = 0x52538008;
inline constexpr std::uint32_t kSpeedSetFailed = 0x52538009;
inline constexpr std::uint32_t kCloseFailed = 0x52538010;
inline constexpr std::uint32_t kNoSuchPort = 0x52538012;
inline constexpr std::uint32_t kShortRead = 0x52538014;
inline constexpr std::uint32_t kLineBreak = 0x52539000;
inline constexpr std::uint32_t kLineFraming = 0x52539001;
inline constexpr std::uint32_t kLineOverrun = 0x52539002;
inline constexpr std::uint32_t kLineInputOverflow = 0x52539003;
inline constexpr std::uint32_t kLineParity = 0x52539004;
inline constexpr std::uint32_t kLineOutputFull = 0x52539005;
inline constexpr std::uint32_t kLineDeviceIo = 0x52539006;
inline constexpr std::uint32_t kBusy = 0x49468000;
inline constexpr std::uint32_t kBadArgument = 0x49468004;
inline constexpr std::uint32_t kUsbWriteFailedBase = 0x49460200;
inline constexpr std::uint32_t kUsbReadFailedBase = 0x49460300;
inline constexpr std::uint32_t kUsbListFailed = 0x49460400;
inline constexpr std::uint32_t kNoUsbReader = 0x49469011;
inline constexpr std::uint32_t kUsbReaderMissing = 0x49469012;
inline constexpr std::uint32_t kReaderStatusBase = 0x44454600;

// The card status word of a command the card carried out.
inline constexpr std::uint32_t kCardOk = 0x9000;

// Reader status bytes 0x80 to 0x83 ask for the same frame once more.
inline constexpr bool IsRepeatableStatus(std::uint32_t r) {
    return r >= kReaderStatusBase + 0x80 && r <= kReaderStatusBase + 0x83;
}

// A reply spoiled on the line (check byte, short read, line error): the reader is asked to send it again.
inline constexpr bool IsResendable(std::uint32_t r) {
    return r == kBadCheckByte || r == kShortRead || (r >= kLineBreak && r <= kLineDeviceIo);
}

}  // namespace quoril
