// The USB reader access library, loaded from beside this library when a USB reader is opened, with the entry
// points the USB transport calls, resolved by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/os/DynamicLibrary.h"

namespace quoril {

class UsbEntryTable {
  public:
    static constexpr const char* kFileName = "libTavrix.so";

    using VoidCall = std::uint32_t (*)();
    using SerialCall = std::uint32_t (*)(std::uint32_t serial);

    bool IsLoaded() const { return library_.IsOpen(); }
    // Loads the library and resolves every entry point; on any failure nothing stays loaded. 0 or an
    // errno-like code.
    int LoadUsbLibrary();
    void UnloadUsbLibrary();

    static constexpr std::size_t kEntryCount = 12;
    void* entries[kEntryCount] = {};

  private:
    os::DynamicLibrary library_;
};

}  // namespace quoril
