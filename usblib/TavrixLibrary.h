// The library's process-wide state, alive while the library is loaded: the export lock, the device manager,
// the reader slots, the I/O control codes chosen at initialisation and the read input value.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "usblib/DeviceManager.h"
#include "usblib/ReaderSlots.h"

namespace tavrix {

struct TavrixLibrary {
    std::mutex exportLock;  // serialises the exports (taken before the manager's lock, never inside it)
    DeviceManager manager;
    ReaderSlots slots{manager};
    std::atomic<std::uint32_t> readInput{0};
};

// Null before load and after unload.
TavrixLibrary* Library() noexcept;
void LibraryAttach() noexcept;
void LibraryDetach() noexcept;

}  // namespace tavrix
