/*
 * Loads the USB reader access library from the folder of this code's own module and resolves its
 * entry points by name into entries. Each transport call is forwarded through Call, which gives
 * kNotLoaded while the library is not open or an entry is null. The order of kEntryNames must
 * match the Entry enum, because an index in one names the position in the other. The static_assert
 * checks only the count.
 */
#include "readerlib/UsbEntryTable.h"

#include <cerrno>
#include <iterator>

namespace quoril {
namespace {

constexpr const char* kEntryNames[] = {"Usb_DllInit",     "Usb_DllUnload",  "Usb_GetDevices",
                                       "Usb_ResetDevice", "Usb_Read",       "Usb_Write",
                                       "Usb_SetTimeOut",  "Usb_ReadBufGet", "Usb_ReadBufClear",
                                       "Usb_ReadCancel",  "Usb_ReadAsync",  "Usb_RWCleanUp"};
static_assert(std::size(kEntryNames) == UsbEntryTable::kEntryCount);

// Positions of the entry points in the table.
enum Entry : std::size_t {
    kDllInit,
    kDllUnload,
    kGetDevices,
    kResetDevice,
    kRead,
    kWrite,
    kSetTimeOut,
    kReadBufGet,
    kReadBufClear,
    kReadCancel,
    kReadAsync,
    kRWCleanUp
};

}  // namespace

std::uint32_t UsbEntryTable::GetDevices(std::uint32_t serial, std::uint32_t* count,
                                        std::uint32_t* serials) const {
    return Call<DevicesCall>(kGetDevices, serial, count, serials);
}

std::uint32_t UsbEntryTable::Write(std::uint32_t serial, const std::uint8_t* data, std::uint32_t size,
                                   std::uint32_t* written) const {
    return Call<WriteCall>(kWrite, serial, data, size, written);
}

std::uint32_t UsbEntryTable::SetTimeOut(std::uint32_t value) const {
    return Call<SerialCall>(kSetTimeOut, value);
}

std::uint32_t UsbEntryTable::ReadBufGet(std::uint32_t serial, std::uint8_t* buffer, std::uint32_t size,
                                        std::uint32_t* count) const {
    return Call<ReadCall>(kReadBufGet, serial, buffer, size, count);
}

std::uint32_t UsbEntryTable::ReadBufClear(std::uint32_t serial) const {
    return Call<SerialCall>(kReadBufClear, serial);
}

std::uint32_t UsbEntryTable::ReadCancel(std::uint32_t serial) const {
    return Call<SerialCall>(kReadCancel, serial);
}

std::uint32_t UsbEntryTable::ReadAsync(std::uint32_t serial) const {
    return Call<SerialCall>(kReadAsync, serial);
}

int UsbEntryTable::LoadUsbLibrary() {
    try {
        // FolderOf is given an address inside this code's own image, and the library file is
        // looked for in the folder it returns. An empty folder gives ENOENT, and a throw gives
        // ENOMEM.
        const std::string folder = os::DynamicLibrary::FolderOf(reinterpret_cast<const void*>(&kEntryNames));
        if (folder.empty() || !library_.Open(folder + kFileName)) {
            return ENOENT;
        }
    } catch (...) {
        return ENOMEM;
    }
    // A single name that cannot be resolved unloads everything, so entries is either fully set or
    // all null.
    for (std::size_t i = 0; i < std::size(kEntryNames); ++i) {
        entries[i] = library_.Symbol(kEntryNames[i]);
        if (entries[i] == nullptr) {
            UnloadUsbLibrary();
            return ENOENT;
        }
    }
    return 0;
}

void UsbEntryTable::UnloadUsbLibrary() {
    if (IsLoaded()) {
        // Usb_DllUnload is called only while the library is open, before its file is closed. The
        // entries are then cleared so that Call gives kNotLoaded. With nothing loaded, this only
        // closes and clears.
        if (auto unload = reinterpret_cast<VoidCall>(entries[kDllUnload]); unload != nullptr) {
            unload();
        }
    }
    library_.Close();
    for (auto& entry : entries) {
        entry = nullptr;
    }
}

}  // namespace quoril
