/*
 * Maps port numbers to COM ports 1 to comCount_ and USB ports 101 to 100 + usbCount_, and runs
 * their busy locking, opening, closing and reply time-outs. Busy flags change only under lock_,
 * while usbOwnerGuard_ keeps the threads of this process apart around the machine-wide file lock.
 * A USB open waits briefly, loads the USB library when needed, makes the file lock, lists readers,
 * takes the lock and records the chosen serial on the port; any other result than kOk unloads the
 * library again. A USB close clears the running flag, waits out a reply wait, drops the file lock,
 * closes the port and unloads the library.
 */
#include "readerlib/TPORT_CONTROL.h"

#include <chrono>
#include <string>
#include <thread>

#include "platform/usb/DeviceFolder.h"
#include "readerlib/ResultCodes.h"

namespace quoril {
namespace {

using std::chrono::milliseconds;

// The lock file in the USB device folder, beside the readers' sockets, where every program that may use a
// reader finds it; hidden, so that it is never taken for a reader. Named as the shared reader-ownership word
// always was.
constexpr const char* kUsbOwnerFile = "/.NXDLMAP_Quoril.lock";
constexpr milliseconds kBeforeUsbOpen{10};
constexpr milliseconds kUsbListPause{100};
// A reply wait on another thread ends within this time once the running flag is cleared.
constexpr milliseconds kUsbCloseWait{1000};

}  // namespace

// Example: (5, 2) gives comCount_ 0, so no COM numbers are reachable, while 101 and 102 are; the
// four COM and two USB objects exist either way.
TPORT_CONTROL::TPORT_CONTROL(std::uint32_t comCount, std::uint32_t usbCount)
    : comCount_(comCount >= 1 && comCount <= 4 ? comCount : 0),
      usbCount_(usbCount >= 1 && usbCount <= 2 ? usbCount : 0) {
    for (std::size_t i = 0; i < comPorts_.size(); ++i) {
        comPorts_[i].SetNumber(static_cast<int>(i + 1));
    }
    for (TUSB_PORT& port : usbPorts_) {
        // Both USB ports share the one binding in usb_, so loading or unloading it affects both.
        port.Bind(&usb_);
    }
}

// An open COM port is left to the operating system, which closes it with the process.
TPORT_CONTROL::~TPORT_CONTROL() {
    usb_.UnloadUsbLibrary();
}

// COM numbers are tried first. Example with usbCount_ 1: n 3 with comCount_ 2 gives nullptr, n 101
// gives usbPorts_[0], n 102 gives nullptr.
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
    // The test and the set of busy happen under one lock, so of two threads trying the same port
    // only one gets true.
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
    // The reply time-out is stored and the busy flag cleared whatever OpenComPort returned; the
    // caller gets that result back with the port free.
    const std::uint32_t r = port->OpenComPort(request);
    port->replyTimeout = replyTimeout;
    ReleasePort(n);
    return r;
}

std::uint32_t TPORT_CONTROL::OpenUsbPort(std::uint8_t n, std::uint32_t serial, std::int32_t replyTimeout) {
    std::this_thread::sleep_for(kBeforeUsbOpen);
    // A library that is already loaded is reused; only a failing load gives kOpenFailed.
    if (!usb_.IsLoaded() && usb_.LoadUsbLibrary() != 0) {
        return kOpenFailed;
    }
    std::uint32_t r = kNoSuchPort;
    if (IsUsbPort(n)) {
        r = OpenUsbReader(usbPorts_[n - kFirstUsbPort], serial, replyTimeout);
    }
    // Any result other than kOk unloads the library, a port number outside the USB range included.
    if (r != kOk) {
        usb_.UnloadUsbLibrary();
    }
    return r;
}

std::uint32_t TPORT_CONTROL::OpenUsbReader(TUSB_PORT& port, std::uint32_t serial, std::int32_t replyTimeout) {
    {
        // The file lock object is made once and kept. If finding the folder or making the lock
        // throws, the open gives kNoSuchPort and a later open tries again.
        const std::lock_guard guard(usbOwnerGuard_);
        if (!usbOwner_) {
            try {
                const std::string folder = usb::DeviceFolder();
                usbOwner_ = std::make_unique<os::FileLock>(folder + kUsbOwnerFile, folder);
            } catch (...) {
                return kNoSuchPort;
            }
        }
    }
    if (!usb_.IsLoaded()) {
        return kNoSuchPort;
    }
    usb_.SetTimeOut(kUsbReadInput);

    std::uint32_t count = 0;
    std::uint32_t listed[2] = {};
    // Up to kUsbListTries listings are made, 100 ms apart from the second on, so a reader that
    // appears within about 2.9 s is still found; a listing error ends the open at once.
    for (int i = 0; i < kUsbListTries; ++i) {
        if (i > 0) {
            std::this_thread::sleep_for(kUsbListPause);
        }
        count = 0;
        if (usb_.GetDevices(0, &count, listed) != 0) {
            return kUsbListFailed;
        }
        if (count > 0) {
            break;
        }
    }
    if (count == 0) {
        return kNoUsbReader;
    }

    // This guard is held until return, so the lock test, the taking of the lock and the serial
    // test cannot interleave with another thread's open or close.
    const std::lock_guard guard(usbOwnerGuard_);
    // A reader open in any process, this one included, refuses the open.
    if (usbOwner_->IsLocked() || !usbOwner_->TryLock()) {
        return kOpenFailed;
    }
    // A port that already has a serial keeps it, and the lock just taken is given back first.
    if (port.serial != 0) {
        usbOwner_->Unlock();
        return kAlreadyOpen;
    }
    // With a requested serial, only an equal listed one is chosen; with serial 0 the lowest
    // non-zero one is. Example: listed {48, 18} with serial 0 gives 18; serial 40 gives 0 and so
    // kUsbReaderMissing.
    std::uint32_t chosen = 0;
    for (const std::uint32_t candidate : listed) {
        if (candidate == 0) {
            continue;
        }
        if (serial != 0 ? candidate == serial : (chosen == 0 || candidate < chosen)) {
            chosen = candidate;
        }
    }
    if (chosen == 0) {
        usbOwner_->Unlock();
        return kUsbReaderMissing;
    }
    // The serial is what makes IsOpen true, and the file lock stays held until CloseUsbPort.
    port.serial = chosen;
    port.replyTimeout = replyTimeout;
    return kOk;
}

std::uint32_t TPORT_CONTROL::CloseUsbPort(TUSB_PORT& port) {
    // Clearing running ends a reply wait's polling loop on another thread. The full kUsbCloseWait
    // passes before the lock and the library go away, so that loop no longer calls into them.
    port.running = false;
    std::this_thread::sleep_for(kUsbCloseWait);
    {
        const std::lock_guard guard(usbOwnerGuard_);
        if (usbOwner_) {
            usbOwner_->Unlock();
        }
    }
    // Close clears the serial and counts, and the library is unloaded whatever Close returned.
    const std::uint32_t r = port.Close();
    usb_.UnloadUsbLibrary();
    return r;
}

std::uint32_t TPORT_CONTROL::CheckUsbReaderPresent(std::uint32_t n) {
    if (!IsUsbPort(n)) {
        return kNoSuchPort;
    }
    // Only the two serials GetDevices has room for are compared. A closed port (serial 0), a
    // failed listing or an empty listing gives kCloseFailed.
    const std::uint32_t serial = usbPorts_[n - kFirstUsbPort].serial;
    std::uint32_t count = 0;
    std::uint32_t listed[2] = {};
    if (usb_.GetDevices(0, &count, listed) != 0 || count == 0) {
        return kCloseFailed;
    }
    return serial != 0 && (listed[0] == serial || listed[1] == serial) ? kUsbStillListed : kCloseFailed;
}

std::uint32_t TPORT_CONTROL::ClosePort(std::uint32_t n) {
    TPORT_BASE* port = FindPort(n);
    if (port == nullptr || !port->IsOpen()) {
        return kNotOpen;
    }
    // USB ports go through CloseUsbPort so that the running flag, file lock and library are
    // handled; COM ports close themselves.
    if (IsUsbPort(n)) {
        return CloseUsbPort(usbPorts_[n - kFirstUsbPort]);
    }
    return port->Close();
}

std::uint32_t TPORT_CONTROL::SetReplyTimeout(std::uint32_t n, std::int32_t ms) {
    TPORT_BASE* port = FindPort(n);
    if (port == nullptr) {
        return kNoSuchPort;
    }
    // Any value is taken; 0 means the reply wait has no deadline.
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
