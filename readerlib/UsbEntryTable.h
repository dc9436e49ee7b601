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
    using DevicesCall = std::uint32_t (*)(std::uint32_t serial, std::uint32_t* count, std::uint32_t* serials);
    using WriteCall = std::uint32_t (*)(std::uint32_t serial, const std::uint8_t* data, std::uint32_t size,
                                        std::uint32_t* written);
    using ReadCall = std::uint32_t (*)(std::uint32_t serial, std::uint8_t* buffer, std::uint32_t size,
                                       std::uint32_t* count);

    // The library's result for "something else went wrong", given by the calls below when it is not loaded.
    static constexpr std::uint32_t kNotLoaded = 0xF0000006;
    static constexpr std::uint32_t kAborted = 0xF0000002;
    static constexpr std::uint32_t kNoDevice = 0xF0000003;

    bool IsLoaded() const { return library_.IsOpen(); }
    // Loads the library and resolves every entry point; on any failure nothing stays loaded. 0 or an
    // errno-like code.
    int LoadUsbLibrary();
    void UnloadUsbLibrary();

    static constexpr std::size_t kEntryCount = 12;
    void* entries[kEntryCount] = {};

    // The entry points the USB transport calls.
    std::uint32_t GetDevices(std::uint32_t serial, std::uint32_t* count, std::uint32_t* serials) const;
    std::uint32_t Write(std::uint32_t serial, const std::uint8_t* data, std::uint32_t size,
                        std::uint32_t* written) const;
    std::uint32_t SetTimeOut(std::uint32_t value) const;
    std::uint32_t ReadBufGet(std::uint32_t serial, std::uint8_t* buffer, std::uint32_t size,
                             std::uint32_t* count) const;
    std::uint32_t ReadBufClear(std::uint32_t serial) const;
    std::uint32_t ReadCancel(std::uint32_t serial) const;
    std::uint32_t ReadAsync(std::uint32_t serial) const;

  private:
    template <typename F, typename... Args>
    std::uint32_t Call(std::size_t index, Args... args) const {
        const auto f = reinterpret_cast<F>(entries[index]);
        return IsLoaded() && f != nullptr ? f(args...) : kNotLoaded;
    }

    os::DynamicLibrary library_;
};

}  // namespace quoril
