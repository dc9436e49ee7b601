// The shared library's set-up and tear-down: loading it starts the device manager at once, so that the
// readers present are slotted before the first call; unloading stops it.
#include <memory>

#include "usblib/Tavrix.h"
#include "usblib/TavrixLibrary.h"

namespace tavrix {
namespace {

std::unique_ptr<TavrixLibrary> gLibrary;

}  // namespace

TavrixLibrary* Library() noexcept {
    return gLibrary.get();
}

void LibraryAttach() noexcept {
    try {
        gLibrary = std::make_unique<TavrixLibrary>();
    } catch (...) {
        return;
    }
    Usb_DllInit(0);
}

void LibraryDetach() noexcept {
    if (gLibrary) {
        Usb_DllUnload();
    }
    gLibrary.reset();
}

}  // namespace tavrix

__attribute__((constructor)) static void TavrixAttach() {
    tavrix::LibraryAttach();
}

__attribute__((destructor)) static void TavrixDetach() {
    tavrix::LibraryDetach();
}
