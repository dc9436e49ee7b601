// The Usb_ exports. Every one that touches a reader runs under the export lock and then the device manager's
// lock, finds the reader's slot and device, and makes one I/O control of the driver.
#include <algorithm>
#include <cstring>

#include "platform/usb/DeviceFolder.h"
#include "usblib/Tavrix.h"
#include "usblib/TavrixLibrary.h"
#include "usblib/TavrixResults.h"

using namespace tavrix;

namespace {

// The room of the slot's asynchronous read.
constexpr std::uint32_t kAsyncReadSize = 263;
// Written as the 4-byte input of the clear-stall control after a failed write.
constexpr std::uint32_t kWritePipe = 1;

// The export's locks held and the device of a serial number looked up.
class DeviceCall {
  public:
    // Takes the export lock and then the manager's lock, the order TavrixLibrary.h requires.
    // Members initialise in declaration order, so library_ must stay first; the locks are released
    // in reverse. With no library both locks stay empty and the result is kNoDevice.
    // GetDeviceHandle may free a dead reader's slot, which is why the manager's lock is already
    // held.
    explicit DeviceCall(std::uint32_t serial)
        : library_(Library()),
          exportLock_(library_ != nullptr ? std::unique_lock(library_->exportLock)
                                          : std::unique_lock<std::mutex>()),
          tableLock_(library_ != nullptr ? std::unique_lock(library_->manager.Lock())
                                         : std::unique_lock<std::mutex>()) {
        result_ = library_ == nullptr ? kNoDevice : library_->slots.GetDeviceHandle(serial, device_);
    }

    std::uint32_t Result() const { return result_; }
    usb::DeviceConnection& Device() const { return *device_; }

    // One control with no data either way; the mapped result.
    std::uint32_t Simple(std::uint32_t code) const {
        std::uint32_t length = 0;
        return MapStatus(device_->Control(code, nullptr, 0, nullptr, 0, length));
    }
    // Fills the read control's 4-byte input with the value last set by Usb_SetTimeOut and returns
    // its size; called only after Result() is kOk, when library_ is not null.
    std::uint32_t ReadInput(std::uint8_t (&bytes)[4]) const {
        usb::PutU32(bytes, library_->readInput);
        return 4;
    }

  private:
    TavrixLibrary* library_;
    std::unique_lock<std::mutex> exportLock_;
    std::unique_lock<std::mutex> tableLock_;
    usb::DeviceConnection* device_ = nullptr;
    std::uint32_t result_;
};

// *number is 0 on every failure, and an answer of any length but 4 is kOtherError even when the
// driver reported success.
std::uint32_t ReadNumber(std::uint32_t serial, std::uint32_t code, std::uint32_t* number) {
    if (number == nullptr) {
        return kOtherError;
    }
    *number = 0;
    const DeviceCall call(serial);
    if (call.Result() != kOk) {
        return call.Result();
    }
    std::uint8_t bytes[4];
    std::uint32_t length = 0;
    const std::uint32_t r = MapStatus(call.Device().Control(code, nullptr, 0, bytes, sizeof bytes, length));
    if (r != kOk) {
        return r;
    }
    if (length != sizeof bytes) {
        return kOtherError;
    }
    *number = usb::GetU32(bytes);
    return kOk;
}

}  // namespace

// Flag 0 picks the local-number control for readers present at start, any other flag the
// serial-number one. It is set before Create so the start-up reports already use it; loading the
// library has already called this with 0, and Create starts nothing while the manager runs, so a
// later call changes no reader already slotted.
TAVRIX_API std::uint32_t Usb_DllInit(std::uint32_t flag) noexcept {
    TavrixLibrary* library = Library();
    if (library == nullptr) {
        return kOk;
    }
    const std::lock_guard guard(library->exportLock);
    {
        const std::lock_guard table(library->manager.Lock());
        library->slots.SetPresentNumberCode(flag != 0 ? Code::kSerialNumber : Code::kLocalNumber);
    }
    try {
        library->manager.Create(usb::DeviceFolder(), [library](std::uint32_t key, int event) {
            library->slots.DeviceProcedure(key, event);
        });
    } catch (...) {
        // No thread could be had: no reader will be found.
    }
    return kOk;
}

TAVRIX_API std::uint32_t Usb_DllUnload() noexcept {
    TavrixLibrary* library = Library();
    if (library == nullptr) {
        return kOk;
    }
    const std::lock_guard guard(library->exportLock);
    {
        const std::lock_guard table(library->manager.Lock());
        library->slots.CloseAll();
    }
    // Close comes after the manager's lock is released, since its callbacks for the remaining
    // entries run with that lock held.
    library->manager.Close();
    return kOk;
}

// Serial 0 copies both slots into serials, which must hold ReaderSlots::kSlots values (0 for a
// free slot), and counts the filled ones. Any other serial gives count 1 only when a slot holds
// it, yet kOk also when a slot is merely free: slots {A, 0} asked for B give kOk with count 0,
// slots {A, C} give kBadSerial.
TAVRIX_API std::uint32_t Usb_GetDevices(std::uint32_t serial, std::uint32_t* count,
                                        std::uint32_t* serials) noexcept {
    TavrixLibrary* library = Library();
    if (library == nullptr || count == nullptr || serials == nullptr) {
        return kOtherError;
    }
    const std::lock_guard guard(library->exportLock);
    const std::lock_guard table(library->manager.Lock());
    ReaderSlots& slots = library->slots;
    slots.DropDeadReaders();
    if (serial == 0) {
        *count = 0;
        for (std::size_t i = 0; i < ReaderSlots::kSlots; ++i) {
            serials[i] = slots.Slot(i).serial;
            *count += slots.Slot(i).serial != 0 ? 1 : 0;
        }
        return kOk;
    }
    serials[0] = serial;
    const int slot = slots.CheckPcdNumber(serial);
    *count = slot >= 0 && slots.Slot(slot).serial == serial ? 1 : 0;
    return slot >= 0 ? kOk : kBadSerial;
}

TAVRIX_API std::uint32_t Usb_Write(std::uint32_t serial, const std::uint8_t* data, std::uint32_t size,
                                   std::uint32_t* written) noexcept {
    // *written is zeroed first so it is 0 on every failure; a size of 0 is kBadSerial before the
    // pointers are checked.
    if (written != nullptr) {
        *written = 0;
    }
    if (size == 0) {
        return kBadSerial;
    }
    if (data == nullptr || written == nullptr) {
        return kOtherError;
    }
    const DeviceCall call(serial);
    if (call.Result() != kOk) {
        return call.Result();
    }
    std::uint32_t length = 0;
    const std::uint32_t r = MapStatus(call.Device().Control(Code::kWrite, data, size, nullptr, 0, length));
    // After an I/O error the stall on the write pipe is cleared, its result ignored, and the
    // write's error returned.
    if (r == kDeviceIoError) {
        std::uint8_t pipe[4];
        usb::PutU32(pipe, kWritePipe);
        call.Device().Control(Code::kClearStall, pipe, sizeof pipe, nullptr, 0, length);
        return r;
    }
    if (r == kOk) {
        *written = size;
    }
    return r;
}

// Starts a read without waiting; its data is collected by Usb_ReadBufGet. On kAborted the abort
// control follows, its result ignored.
TAVRIX_API std::uint32_t Usb_ReadAsync(std::uint32_t serial) noexcept {
    const DeviceCall call(serial);
    if (call.Result() != kOk) {
        return call.Result();
    }
    std::uint8_t input[4];
    const std::uint32_t r =
        MapStatus(call.Device().Start(Code::kRead, input, call.ReadInput(input), kAsyncReadSize));
    if (r == kAborted) {
        call.Simple(Code::kAbort);
    }
    return r;
}

TAVRIX_API std::uint32_t Usb_ReadBufGet(std::uint32_t serial, std::uint8_t* buffer, std::uint32_t size,
                                        std::uint32_t* count) noexcept {
    if (count != nullptr) {
        *count = 0;
    }
    if (size == 0) {
        return kBadSerial;
    }
    if (buffer == nullptr || count == nullptr) {
        return kOtherError;
    }
    const DeviceCall call(serial);
    if (call.Result() != kOk) {
        return call.Result();
    }
    // Nothing here waits on the device: a reply wait polls this every few milliseconds and must be free to
    // give up at its own time-out, or when it is stopped, however the reader answers.
    usb::DeviceConnection& device = call.Device();
    std::uint32_t status = 0;
    // Each call takes one step and returns kOk with *count 0 when there is nothing to copy yet: a
    // read that answered is taken and, if successful, followed by a fetch of up to size bytes;
    // after a fetch with nothing pending a new fetch starts; a fetch that answered is copied out.
    const bool answered = device.Poll(status);
    if (!answered && (device.Pending() || device.CompletedCode() != Code::kFetch)) {
        return kOk;  // the read, or the fetch of its data, is still out
    }
    if (answered && device.CompletedCode() != Code::kFetch) {
        device.TakeCompletion();
        if (const std::uint32_t r = MapStatus(status); r != kOk) {
            return r;
        }
    }
    if (!answered || device.CompletedCode() != Code::kFetch) {
        // The read has completed: what the driver's buffer holds is fetched, as often as asked.
        if (const std::uint32_t r = MapStatus(device.Start(Code::kFetch, nullptr, 0, size)); r != kOk) {
            return r;
        }
        if (!device.Poll(status)) {
            return kOk;
        }
    }
    const usb::Bytes& data = device.Completed();
    *count = static_cast<std::uint32_t>(std::min<std::size_t>(data.size(), size));
    std::memcpy(buffer, data.data(), *count);
    device.TakeCompletion();
    return MapStatus(status);
}

// These three each make one control with no data and return its mapped status.
TAVRIX_API std::uint32_t Usb_ReadBufClear(std::uint32_t serial) noexcept {
    const DeviceCall call(serial);
    return call.Result() != kOk ? call.Result() : call.Simple(Code::kClearBuffer);
}

TAVRIX_API std::uint32_t Usb_ReadCancel(std::uint32_t serial) noexcept {
    const DeviceCall call(serial);
    return call.Result() != kOk ? call.Result() : call.Simple(Code::kCancel);
}

TAVRIX_API std::uint32_t Usb_ResetDevice(std::uint32_t serial) noexcept {
    const DeviceCall call(serial);
    return call.Result() != kOk ? call.Result() : call.Simple(Code::kReset);
}

TAVRIX_API std::uint32_t Usb_Read(std::uint32_t serial, std::uint8_t* buffer, std::uint32_t size,
                                  std::uint32_t* count) noexcept {
    if (count != nullptr) {
        *count = 0;
    }
    if (size == 0) {
        return kBadSerial;
    }
    if (buffer == nullptr || count == nullptr) {
        return kOtherError;
    }
    const DeviceCall call(serial);
    if (call.Result() != kOk) {
        return call.Result();
    }
    std::uint8_t input[4];
    const std::uint32_t r =
        MapStatus(call.Device().Control(Code::kRead, input, call.ReadInput(input), buffer, size, *count));
    if (r == kAborted) {
        call.Simple(Code::kAbort);
    }
    return r;
}

// Both go through ReadNumber and differ only in the control asked.
TAVRIX_API std::uint32_t Usb_GetNumber(std::uint32_t serial, std::uint32_t* number) noexcept {
    return ReadNumber(serial, Code::kSerialNumber, number);
}

TAVRIX_API std::uint32_t Usb_GetNumberLocal(std::uint32_t serial, std::uint32_t* number) noexcept {
    return ReadNumber(serial, Code::kLocalNumber, number);
}

// Stored without the export lock (the field is atomic); it is sent with every later Usb_Read and
// Usb_ReadAsync.
TAVRIX_API std::uint32_t Usb_SetTimeOut(std::uint32_t value) noexcept {
    if (TavrixLibrary* library = Library(); library != nullptr) {
        library->readInput = value;
    }
    return kOk;
}

// These four touch no device and always succeed, even with no library.
TAVRIX_API std::uint32_t Usb_RWCleanUp(std::uint32_t) noexcept {
    return kOk;
}
TAVRIX_API std::uint32_t Usb_ReadBufStart(std::uint32_t) noexcept {
    return kOk;
}
TAVRIX_API std::uint32_t Usb_ReadBufStop(std::uint32_t) noexcept {
    return kOk;
}
TAVRIX_API std::uint32_t Usb_ReadBufCancel(std::uint32_t) noexcept {
    return kOk;
}
