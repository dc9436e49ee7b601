#include "readerlib/Library.h"

#include <memory>

#include "readerlib/TFeliCa_DATA.h"
#include "readerlib/TPORT_CONTROL.h"

namespace quoril {
namespace {

std::unique_ptr<TPORT_CONTROL> gPortControl;
std::unique_ptr<TFeliCa_DATA> gPollingTable;
std::array<std::uint16_t, 256> gCardTimeoutTable;

}  // namespace

TPORT_CONTROL* PortControl() noexcept {
    return gPortControl.get();
}

TFeliCa_DATA* PollingTable() noexcept {
    return gPollingTable.get();
}

std::array<std::uint16_t, 256>& CardTimeoutTable() noexcept {
    return gCardTimeoutTable;
}

void LibraryAttach() noexcept {
    gCardTimeoutTable.fill(kDefaultCardTimeout);
    try {
        gPortControl = std::make_unique<TPORT_CONTROL>(4, 2);
        gPollingTable = std::make_unique<TFeliCa_DATA>();
    } catch (...) {
        // Without memory for its ports the library loads but every export reports that it has no port.
        gPortControl.reset();
        gPollingTable.reset();
    }
}

void LibraryDetach() noexcept {
    gPortControl.reset();
    gPollingTable.reset();
}

}  // namespace quoril
