// The two reader slots of the process: which reader (by serial number) holds which device entry. A reader
// takes the slot that already holds its serial number, else the first free one; a third reader is closed
// again and waits until a slot frees.
#pragma once

#include <array>
#include <cstdint>

#include "platform/usb/DeviceConnection.h"
#include "usblib/DeviceManager.h"

namespace tavrix {

struct ReaderSlot {
    std::uint32_t serial = 0;  // 0: free
    std::uint32_t key = 0;
    std::uint32_t inUse = 0;
};

class ReaderSlots {
  public:
    static constexpr std::size_t kSlots = 2;

    explicit ReaderSlots(DeviceManager& manager) : manager_(manager) {}

    // The I/O control that reads the serial number of a reader present at start (the one for arrivals is
    // always the serial-number control).
    void SetPresentNumberCode(std::uint32_t code) { presentCode_ = code; }

    // ApisCheckPcdNumber: the slot of `serial`, else the first free slot, else -1 (also for serial 0).
    int CheckPcdNumber(std::uint32_t serial) const;
    // ApisGetDeviceHandle: the open device of `serial`'s slot, or the result saying why there is none. The
    // caller holds the manager's lock.
    std::uint32_t GetDeviceHandle(std::uint32_t serial, usb::DeviceConnection*& device);

    // ApisDeviceProcedure: the manager's callback (its lock held).
    void DeviceProcedure(std::uint32_t key, int event);

    // Closes every slotted device and frees its slot (the manager's lock held).
    void CloseAll();
    // Frees the slot of every reader whose connection has ended (a garbled answer, a device that hung up):
    // such a reader is no longer listed (the manager's lock held).
    void DropDeadReaders();

    const ReaderSlot& Slot(std::size_t i) const { return slots_[i]; }

  private:
    int SlotOfKey(std::uint32_t key) const;

    DeviceManager& manager_;
    std::array<ReaderSlot, kSlots> slots_{};
    std::uint32_t presentCode_ = 0;
};

}  // namespace tavrix
