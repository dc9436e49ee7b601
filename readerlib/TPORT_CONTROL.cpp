#include "readerlib/TPORT_CONTROL.h"

#include <chrono>
#include <thread>

#include "readerlib/ResultCodes.h"

namespace quoril {

TPORT_CONTROL::TPORT_CONTROL(std::uint32_t comCount, std::uint32_t usbCount)
    : comCount_(comCount >= 1 && comCount <= 4 ? comCount : 0),
      usbCount_(usbCount >= 1 && usbCount <= 2 ? usbCount : 0) {
    for (std::size_t i = 0; i < comPorts_.size(); ++i) {
        comPorts_[i].SetNumber(static_cast<int>(i + 1));
    }
}

// An open COM port is left to the operating system, which closes it with the process.
TPORT_CONTROL::~TPORT_CONTROL() {
    usb_.UnloadUsbLibrary();
}

TPORT_BASE* TPORT_CONTROL::FindPort(std::uint32_t n) {
    if (n >= 1 && n <= comCount_) {
        return &comPorts_[n - 1];
    }
    if (IsUsbPort(n)) {
        return &usbPorts_[n - kFirstUsbPort];
    }
    return nullptr;
}

TCOM_PORT* TPORT_CONTROL::FindComPort(std::uint32_t n) {
    return n >= 1 && n <= comCount_ ? &comPorts_[n - 1] : nullptr;
}

bool TPORT_CONTROL::TryLockPort(std::uint32_t n) {
    TPORT_BASE* port = FindPort(n);
    if (port == nullptr) {
        return false;
    }
    const std::lock_guard guard(lock_);
    if (port->busy) {
        return false;
    }
    port->busy = true;
    return true;
}

void TPORT_CONTROL::ReleasePort(std::uint32_t n) {
    TPORT_BASE* port = FindPort(n);
    if (port == nullptr) {
        return;
    }
    const std::lock_guard guard(lock_);
    port->busy = false;
}

std::uint32_t TPORT_CONTROL::OpenComSlot(std::uint8_t n, const ComLineRequest& request,
                                         std::int32_t replyTimeout) {
    TCOM_PORT* port = FindComPort(n);
    if (port == nullptr) {
        return kNoSuchPort;
    }
    if (port->IsOpen()) {
        return kAlreadyOpen;
    }
    const std::uint32_t r = port->OpenComPort(request);
    port->replyTimeout = replyTimeout;
    ReleasePort(n);
    return r;
}

std::uint32_t TPORT_CONTROL::OpenUsbPort(std::uint8_t n, std::uint32_t /*serial*/,
                                         std::int32_t /*replyTimeout*/) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!usb_.IsLoaded() && usb_.LoadUsbLibrary() != 0) {
        return kOpenFailed;
    }
    // The USB transport comes with the USB reader access library; until then no reader can be claimed.
    if (FindPort(n) == nullptr) {
        usb_.UnloadUsbLibrary();
        return kNoSuchPort;
    }
    usb_.UnloadUsbLibrary();
    return kOpenFailed;
}

std::uint32_t TPORT_CONTROL::ClosePort(std::uint32_t n) {
    TPORT_BASE* port = FindPort(n);
    if (port == nullptr || !port->IsOpen()) {
        return kNotOpen;
    }
    const std::uint32_t r = port->Close();
    if (r == kOk && IsUsbPort(n)) {
        usb_.UnloadUsbLibrary();
    }
    return r;
}

std::uint32_t TPORT_CONTROL::SetReplyTimeout(std::uint32_t n, std::int32_t ms) {
    TPORT_BASE* port = FindPort(n);
    if (port == nullptr) {
        return kNoSuchPort;
    }
    port->replyTimeout = ms;
    return kOk;
}

std::uint32_t TPORT_CONTROL::GetReplyTimeout(std::uint32_t n, std::int32_t& ms) {
    TPORT_BASE* port = FindPort(n);
    if (port == nullptr) {
        return kNoSuchPort;
    }
    ms = port->replyTimeout;
    return kOk;
}

}  // namespace quoril
