// The exports of the USB reader access library (libTavrix.so): C linkage, every function a 32-bit result
// (TavrixResults.h). Readers are addressed by their 32-bit serial number.
#pragma once

#include <cstdint>

// C linkage and default visibility keep each export's plain name visible in the shared object even
// when the build hides symbols by default.
#define TAVRIX_API extern "C" __attribute__((visibility("default")))

// Flag 0 reads the local number of readers present at start, any other value their serial number;
// loading the library has already called it with 0.
TAVRIX_API std::uint32_t Usb_DllInit(std::uint32_t flag) noexcept;
TAVRIX_API std::uint32_t Usb_DllUnload() noexcept;
// When serial is 0, serials needs room for two values.
TAVRIX_API std::uint32_t Usb_GetDevices(std::uint32_t serial, std::uint32_t* count,
                                        std::uint32_t* serials) noexcept;
TAVRIX_API std::uint32_t Usb_Write(std::uint32_t serial, const std::uint8_t* data, std::uint32_t size,
                                   std::uint32_t* written) noexcept;
TAVRIX_API std::uint32_t Usb_ReadAsync(std::uint32_t serial) noexcept;
TAVRIX_API std::uint32_t Usb_ReadBufGet(std::uint32_t serial, std::uint8_t* buffer, std::uint32_t size,
                                        std::uint32_t* count) noexcept;
TAVRIX_API std::uint32_t Usb_ReadBufClear(std::uint32_t serial) noexcept;
TAVRIX_API std::uint32_t Usb_ReadCancel(std::uint32_t serial) noexcept;
TAVRIX_API std::uint32_t Usb_ResetDevice(std::uint32_t serial) noexcept;
TAVRIX_API std::uint32_t Usb_Read(std::uint32_t serial, std::uint8_t* buffer, std::uint32_t size,
                                  std::uint32_t* count) noexcept;
TAVRIX_API std::uint32_t Usb_GetNumber(std::uint32_t serial, std::uint32_t* number) noexcept;
TAVRIX_API std::uint32_t Usb_GetNumberLocal(std::uint32_t serial, std::uint32_t* number) noexcept;
// The value becomes the 4-byte input of every later read.
TAVRIX_API std::uint32_t Usb_SetTimeOut(std::uint32_t value) noexcept;
// These four do nothing and return 0.
TAVRIX_API std::uint32_t Usb_RWCleanUp(std::uint32_t value) noexcept;
TAVRIX_API std::uint32_t Usb_ReadBufStart(std::uint32_t serial) noexcept;
TAVRIX_API std::uint32_t Usb_ReadBufStop(std::uint32_t serial) noexcept;
TAVRIX_API std::uint32_t Usb_ReadBufCancel(std::uint32_t serial) noexcept;
