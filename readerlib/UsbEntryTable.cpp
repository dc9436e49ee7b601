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

}  // namespace

int UsbEntryTable::LoadUsbLibrary() {
    try {
        const std::string folder = os::DynamicLibrary::FolderOf(reinterpret_cast<const void*>(&kEntryNames));
        if (folder.empty() || !library_.Open(folder + kFileName)) {
            return ENOENT;
        }
    } catch (...) {
        return ENOMEM;
    }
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
        if (auto unload = reinterpret_cast<VoidCall>(entries[1]); unload != nullptr) {
            unload();
        }
    }
    library_.Close();
    for (auto& entry : entries) {
        entry = nullptr;
    }
}

}  // namespace quoril
