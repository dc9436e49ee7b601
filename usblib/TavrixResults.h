// Results of the USB reader access library and the driver's I/O control codes.
#pragma once

#include <cstdint>

#include "platform/usb/Framing.h"

namespace tavrix {

inline constexpr std::uint32_t kOk = 0;
inline constexpr std::uint32_t kBadSerial = 0xF0000001;  // serial 0, no slot for it, or a size of 0
inline constexpr std::uint32_t kAborted = 0xF0000002;
inline constexpr std::uint32_t kNoDevice = 0xF0000003;  // no device for the serial (or it is being removed)
inline constexpr std::uint32_t kCrcError = 0xF0000004;
inline constexpr std::uint32_t kDeviceIoError = 0xF0000005;
inline constexpr std::uint32_t kOtherError = 0xF0000006;

namespace Code {
inline constexpr std::uint32_t kSerialNumber = 0x94562000;
inline constexpr std::uint32_t kRead = 0x94562004;
inline constexpr std::uint32_t kWrite = 0x94562008;
inline constexpr std::uint32_t kReset = 0x9456200C;
inline constexpr std::uint32_t kClearStall = 0x94562010;
inline constexpr std::uint32_t kAbort = 0x94562014;
inline constexpr std::uint32_t kClearBuffer = 0x94562018;
inline constexpr std::uint32_t kFetch = 0x9456201C;
inline constexpr std::uint32_t kLocalNumber = 0x94562020;
inline constexpr std::uint32_t kCancel = 0x94562030;
}  // namespace Code

// The result of a device status: CRC, busy (a success), aborted and I/O errors have their own codes; an
// answer that was garbled or did not fit is bad data like a CRC error; a device that went away is a missing
// device; everything else is "other".
constexpr std::uint32_t MapStatus(std::uint32_t status) {
    switch (status) {
        case usb::Status::kSuccess:
        case usb::Status::kBusy:
            return kOk;
        case usb::Status::kCrc:
        case usb::Status::kInvalidData:
            return kCrcError;
        case usb::Status::kAborted:
            return kAborted;
        case usb::Status::kIoDevice:
            return kDeviceIoError;
        case usb::Status::kDeviceGone:
            return kNoDevice;
        default:
            return kOtherError;
    }
}

}  // namespace tavrix
