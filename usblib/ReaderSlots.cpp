/*
 * Maps reader serial numbers to device-manager keys in two slots. DeviceProcedure, which the
 * manager calls with its lock held, opens a device that arrives or is present, reads its number
 * and slots it, or closes it again when no slot fits; a removal frees the slot. GetDeviceHandle
 * and DropDeadReaders, called by the exports under the same lock, close the device of any slot
 * whose connection is no longer alive and free that slot.
 */
#include "usblib/ReaderSlots.h"

#include "usblib/TavrixResults.h"

namespace tavrix {

// The holder is searched before any free slot, so a reader keeps its slot even when an earlier one
// is free: slots {0, A} asked for A give 1, asked for B give 0.
int ReaderSlots::CheckPcdNumber(std::uint32_t serial) const {
    if (serial == 0) {
        return -1;
    }
    for (std::size_t i = 0; i < kSlots; ++i) {
        if (slots_[i].serial == serial) {
            return static_cast<int>(i);
        }
    }
    for (std::size_t i = 0; i < kSlots; ++i) {
        if (slots_[i].serial == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int ReaderSlots::SlotOfKey(std::uint32_t key) const {
    for (std::size_t i = 0; i < kSlots; ++i) {
        if (slots_[i].serial != 0 && slots_[i].key == key) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The slot found may be free, which is kNoDevice rather than kBadSerial; kBadSerial means both
// slots hold other readers.
std::uint32_t ReaderSlots::GetDeviceHandle(std::uint32_t serial, usb::DeviceConnection*& device) {
    device = nullptr;
    const int slot = CheckPcdNumber(serial);
    if (slot < 0) {
        return kBadSerial;
    }
    if (slots_[slot].serial == 0) {
        return kNoDevice;
    }
    device = manager_.DeviceHandle(slots_[slot].key);
    // A device whose connection has ended is a reader gone or dead: it leaves its slot.
    if (device == nullptr || !device->CheckAlive()) {
        device = nullptr;
        manager_.CloseDriver(slots_[slot].key);
        slots_[slot] = ReaderSlot{};
        return kNoDevice;
    }
    return kOk;
}

void ReaderSlots::DropDeadReaders() {
    for (ReaderSlot& slot : slots_) {
        usb::DeviceConnection* device = slot.serial != 0 ? manager_.DeviceHandle(slot.key) : nullptr;
        if (slot.serial != 0 && (device == nullptr || !device->CheckAlive())) {
            manager_.CloseDriver(slot.key);
            slot = ReaderSlot{};
        }
    }
}

// A removal closes the driver only when its key is slotted.
void ReaderSlots::DeviceProcedure(std::uint32_t key, int event) {
    if (event == DeviceManager::kRemoved) {
        if (const int slot = SlotOfKey(key); slot >= 0) {
            slots_[slot] = ReaderSlot{};
            manager_.CloseDriver(key);
        }
        return;
    }
    if (SlotOfKey(key) >= 0 || !manager_.OpenDriver(key)) {
        return;
    }
    usb::DeviceConnection* device = manager_.DeviceHandle(key);
    // Serial stays 0 when the control fails or answers other than 4 bytes, and CheckPcdNumber(0)
    // is -1, so such a device is closed.
    const std::uint32_t code = event == DeviceManager::kPresent ? presentCode_ : Code::kSerialNumber;
    std::uint8_t number[4] = {};
    std::uint32_t length = 0;
    std::uint32_t serial = 0;
    if (device->Control(code, nullptr, 0, number, sizeof number, length) == usb::Status::kSuccess &&
        length == sizeof number) {
        serial = usb::GetU32(number);
    }
    const int slot = CheckPcdNumber(serial);
    // A slot that already holds this serial means a second device with the same number: it is
    // closed too.
    if (slot < 0 || slots_[slot].serial != 0) {
        manager_.CloseDriver(key);
        return;
    }
    slots_[slot] = ReaderSlot{serial, key, 1};
}

void ReaderSlots::CloseAll() {
    for (ReaderSlot& slot : slots_) {
        if (slot.serial != 0) {
            manager_.CloseDriver(slot.key);
        }
        slot = ReaderSlot{};
    }
}

}  // namespace tavrix
