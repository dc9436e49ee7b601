// The one owner of the process's reader ports: COM1 to COM4 and the USB ports 101 and 102, the lock that
// guards their busy flags, the current port every command uses, and the USB library binding.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/os/FileLock.h"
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
    // Port 101: loads the USB library when needed, claims a reader (serial 0: the lowest listed) for this
    // process; on failure the library is unloaded again.
    std::uint32_t OpenUsbPort(std::uint8_t n, std::uint32_t serial, std::int32_t replyTimeout);
    std::uint32_t ClosePort(std::uint32_t n);
    // Whether the USB port's reader is still listed: kUsbStillListed, else kCloseFailed.
    std::uint32_t CheckUsbReaderPresent(std::uint32_t n);

    std::uint32_t SetReplyTimeout(std::uint32_t n, std::int32_t ms);
    std::uint32_t GetReplyTimeout(std::uint32_t n, std::int32_t& ms);

    // The value the USB library hands its driver as the input of every read.
    static constexpr std::uint32_t kUsbReadInput = 4294672;
    // How often and how far apart an open asks the USB library for readers.
    static constexpr int kUsbListTries = 30;

  private:
    std::uint32_t OpenUsbReader(TUSB_PORT& port, std::uint32_t serial, std::int32_t replyTimeout);
    std::uint32_t CloseUsbPort(TUSB_PORT& port);

    std::uint32_t comCount_;
    std::uint32_t usbCount_;
    std::mutex lock_;
    std::atomic<std::uint8_t> currentPort_{0};
    std::array<TCOM_PORT, 4> comPorts_;
    std::array<TUSB_PORT, 2> usbPorts_;
    UsbEntryTable usb_;
    // One USB reader open at a time among all processes of the machine, whatever their user or runtime
    // folder: a lock on a file in the USB device folder, which the kernel drops when its holder ends, so a
    // crashed program never leaves a reader claimed. Only those who may write that folder, the users of the
    // readers, may open the file and hold the lock: someone who may only enter the folder cannot keep the
    // readers from them. Made on the first USB open; `usbOwnerGuard_` keeps the threads of this process
    // apart around it.
    std::mutex usbOwnerGuard_;
    std::unique_ptr<os::FileLock> usbOwner_;
};

}  // namespace quoril
