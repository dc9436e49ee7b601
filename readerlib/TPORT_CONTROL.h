// The one owner of the process's reader ports: COM1 to COM4 and the USB ports 101 and 102, the lock that
// guards their busy flags, the current port every command uses, and the USB library binding.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "readerlib/TCOM_PORT.h"
#include "readerlib/TUSB_PORT.h"
#include "readerlib/UsbEntryTable.h"

namespace quoril {

class TPORT_CONTROL {
  public:
    static constexpr std::uint8_t kFirstUsbPort = 101;

    // Counts outside 1..4 (COM) and 1..2 (USB) give no ports of that kind.
    TPORT_CONTROL(std::uint32_t comCount, std::uint32_t usbCount);
    ~TPORT_CONTROL();
    TPORT_CONTROL(const TPORT_CONTROL&) = delete;
    TPORT_CONTROL& operator=(const TPORT_CONTROL&) = delete;

    TPORT_BASE* FindPort(std::uint32_t n);
    TCOM_PORT* FindComPort(std::uint32_t n);
    bool IsUsbPort(std::uint32_t n) const { return n >= kFirstUsbPort && n < kFirstUsbPort + usbCount_; }

    bool TryLockPort(std::uint32_t n);
    void ReleasePort(std::uint32_t n);

    std::uint8_t CurrentPort() const { return currentPort_; }
    void SetCurrentPort(std::uint8_t n) { currentPort_ = n; }

    std::uint32_t OpenComSlot(std::uint8_t n, const ComLineRequest& request, std::int32_t replyTimeout);
    std::uint32_t OpenUsbPort(std::uint8_t n, std::uint32_t serial, std::int32_t replyTimeout);
    std::uint32_t ClosePort(std::uint32_t n);

    std::uint32_t SetReplyTimeout(std::uint32_t n, std::int32_t ms);
    std::uint32_t GetReplyTimeout(std::uint32_t n, std::int32_t& ms);

  private:
    std::uint32_t comCount_;
    std::uint32_t usbCount_;
    std::mutex lock_;
    std::atomic<std::uint8_t> currentPort_{0};
    std::array<TCOM_PORT, 4> comPorts_;
    std::array<TUSB_PORT, 2> usbPorts_;
    UsbEntryTable usb_;
};

}  // namespace quoril
