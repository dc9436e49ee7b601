// The port exports: opening and closing a reader, the current port's buffers and time-out, and the serial
// line's own controls.
#include <array>
#include <chrono>
#include <cstring>
#include <thread>

#include "readerlib/Library.h"
#include "readerlib/Quoril.h"
#include "readerlib/TPORT_CONTROL.h"

using namespace quoril;

namespace {

// Port numbers the line exports take for COM ports (only 1 to 4 have a port).
constexpr std::uint8_t kLastComNumber = 10;

// Null when PortControl is null or when FindPort finds no port for the current number.
TPORT_BASE* CurrentPortObject() {
    TPORT_CONTROL* control = PortControl();
    return control == nullptr ? nullptr : control->FindPort(control->CurrentPort());
}

// The checks every COM-only export makes of the current port.
std::uint32_t CurrentComPort(TCOM_PORT*& port) {
    TPORT_CONTROL* control = PortControl();
    const std::uint8_t n = control == nullptr ? 0 : control->CurrentPort();
    // Only numbers 1 to kLastComNumber are looked up as COM ports. A null control yields n = 0, so
    // control is never dereferenced. Number 0 or a USB number leaves port null and gives
    // kNoSuchPort. A COM port that is found but closed gives kNotOpen.
    port = (n >= 1 && n <= kLastComNumber) ? control->FindComPort(n) : nullptr;
    if (port == nullptr) {
        return kNoSuchPort;
    }
    return port->IsOpen() ? kOk : kNotOpen;
}

using Buffer = std::array<std::uint8_t, TPORT_BASE::kBufferSize>;

// The last frame sent or the last reply received, copied to the caller; its length, 0 without a current port.
std::uint32_t CopyLast(std::uint8_t* out, Buffer TPORT_BASE::*buffer, std::uint32_t TPORT_BASE::*count) {
    // The pointers to members let one function serve both the send and the receive side. The
    // caller's buffer must have room for the count recorded on the port.
    const TPORT_BASE* port = CurrentPortObject();
    if (port == nullptr || out == nullptr) {
        return 0;
    }
    std::memcpy(out, (port->*buffer).data(), port->*count);
    return port->*count;
}

std::uint32_t CopySent(std::uint8_t* out) {
    return CopyLast(out, &TPORT_BASE::sendBuffer, &TPORT_BASE::sendCount);
}

std::uint32_t CopyReceived(std::uint8_t* out) {
    return CopyLast(out, &TPORT_BASE::receiveBuffer, &TPORT_BASE::receivedCount);
}

}  // namespace

QUORIL_API std::uint32_t RwIF_Open(std::uint8_t port, std::uint32_t a, std::uint32_t b) noexcept {
    // Only one port can be current at a time, so a second open without a close gives kAlreadyOpen.
    TPORT_CONTROL* control = PortControl();
    if (control == nullptr) {
        return kNoSuchPort;
    }
    if (control->CurrentPort() != 0) {
        return kAlreadyOpen;
    }
    std::uint32_t r = kBadArgument;
    // For COM numbers only the baud comes from `a`, and the other line fields keep
    // ComLineRequest's defaults. kFirstUsbPort passes `a` on to the USB open. Any other number
    // stays kBadArgument.
    if (port >= 1 && port <= kLastComNumber) {
        ComLineRequest line;
        line.baud = a;
        r = control->OpenComSlot(port, line, static_cast<std::int32_t>(b));
    } else if (port == TPORT_CONTROL::kFirstUsbPort) {
        r = control->OpenUsbPort(port, a, static_cast<std::int32_t>(b));
    }
    // The port becomes current only when the open succeeded.
    if (r == kOk) {
        control->SetCurrentPort(port);
    }
    return r;
}

QUORIL_API std::uint32_t RwIF_RsOpen(std::uint8_t port, std::uint32_t baud, std::uint32_t byteSize,
                                     std::uint32_t stopBits, std::uint32_t parity, std::uint32_t flowType,
                                     std::int32_t replyTimeout) noexcept {
    TPORT_CONTROL* control = PortControl();
    if (control == nullptr) {
        return kNoSuchPort;
    }
    // Unlike RwIF_Open, this checks for no current port and never makes the opened port current.
    return control->OpenComSlot(port, ComLineRequest{baud, byteSize, stopBits, parity, flowType},
                                replyTimeout);
}

QUORIL_API void RwIF_Close() noexcept {
    TPORT_CONTROL* control = PortControl();
    if (control == nullptr) {
        return;
    }
    // The current number is cleared whatever ClosePort reports.
    control->ClosePort(control->CurrentPort());
    control->SetCurrentPort(0);
}

QUORIL_API std::uint32_t RwIF_Close2() noexcept {
    TPORT_CONTROL* control = PortControl();
    if (control == nullptr) {
        return kNotOpen;
    }
    const std::uint8_t n = control->CurrentPort();
    const std::uint32_t r = control->ClosePort(n);
    // A close that reported a failure has still closed the port: it is no longer current, so that the port
    // can be opened again.
    const TPORT_BASE* port = control->FindPort(n);
    // A port still open after a failed close stays current, so the close can be tried again.
    if (r == kOk || port == nullptr || !port->IsOpen()) {
        control->SetCurrentPort(0);
    }
    return r;
}

QUORIL_API std::uint32_t RwIF_Stop() noexcept {
    TPORT_BASE* port = CurrentPortObject();
    if (port == nullptr) {
        return kNoSuchPort;
    }
    if (!port->IsOpen()) {
        return kNotOpen;
    }
    // Only the running flag is cleared. The port stays open and current.
    port->running = false;
    return kOk;
}

QUORIL_API std::uint32_t RwIF_UsbGetSerial(std::uint32_t* serial) noexcept {
    TPORT_CONTROL* control = PortControl();
    TPORT_BASE* port = CurrentPortObject();
    if (port == nullptr) {
        return kNoSuchPort;
    }
    if (serial == nullptr) {
        return kBadArgument;
    }
    const std::uint8_t n = control->CurrentPort();
    // A COM port reports its handle as the serial. Any other current port is treated as a
    // TUSB_PORT and its serial field is read. control is non-null here because a port was found
    // through it.
    if (TCOM_PORT* com = control->FindComPort(n); com != nullptr) {
        *serial = static_cast<std::uint32_t>(com->Handle());
    } else {
        *serial = static_cast<TUSB_PORT*>(port)->serial;
    }
    return kOk;
}

// The A and H variants behave the same: each copies the whole last frame sent, or the whole last
// reply received.
QUORIL_API std::uint32_t RwIF_GetASndData(std::uint8_t* buffer) noexcept {
    return CopySent(buffer);
}
QUORIL_API std::uint32_t RwIF_GetHSndData(std::uint8_t* buffer) noexcept {
    return CopySent(buffer);
}
QUORIL_API std::uint32_t RwIF_GetARcvData(std::uint8_t* buffer) noexcept {
    return CopyReceived(buffer);
}
QUORIL_API std::uint32_t RwIF_GetHRcvData(std::uint8_t* buffer) noexcept {
    return CopyReceived(buffer);
}

QUORIL_API std::uint32_t RwIF_ChgTmo(std::int32_t milliseconds) noexcept {
    if (milliseconds < 0) {
        return kBadArgument;
    }
    TPORT_CONTROL* control = PortControl();
    // A negative value is rejected before any port is looked up, while 0 is accepted.
    return control == nullptr ? kNoSuchPort : control->SetReplyTimeout(control->CurrentPort(), milliseconds);
}

QUORIL_API std::uint32_t RwIF_GetTmo(std::int32_t* milliseconds) noexcept {
    TPORT_CONTROL* control = PortControl();
    if (control == nullptr) {
        return kNoSuchPort;
    }
    if (milliseconds == nullptr) {
        return kBadArgument;
    }
    return control->GetReplyTimeout(control->CurrentPort(), *milliseconds);
}

QUORIL_API std::uint32_t RwIF_ChgBps(std::uint32_t baud) noexcept {
    TCOM_PORT* port = nullptr;
    if (const std::uint32_t r = CurrentComPort(port); r != kOk) {
        return r;
    }
    // Reached only for an open COM port that is current.
    return port->ChangeBaud(baud);
}

QUORIL_API std::uint32_t RwIF_GetLineSts(std::uint32_t* status) noexcept {
    TCOM_PORT* port = nullptr;
    if (const std::uint32_t r = CurrentComPort(port); r != kOk) {
        return r;
    }
    if (status == nullptr) {
        return kBadArgument;
    }
    *status = port->ModemStatus();
    return kOk;
}

QUORIL_API std::uint32_t RwIF_SetLineSts(std::uint32_t function) noexcept {
    TCOM_PORT* port = nullptr;
    if (const std::uint32_t r = CurrentComPort(port); r != kOk) {
        return r;
    }
    // Escape's own outcome is not reported, so any open current COM port gives kOk.
    port->Escape(function);
    return kOk;
}

QUORIL_API std::uint32_t RwIF_RwReset() noexcept {
    // The reader restarts on a pulse of DTR.
    RwIF_SetLineSts(kSetDtr);
    // The result of setting DTR is not checked. Only the result of clearing it is returned.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return RwIF_SetLineSts(kClrDtr);
}

QUORIL_API std::int32_t RwIF_RwActiveChk() noexcept {
    TPORT_CONTROL* control = PortControl();
    TPORT_BASE* port = CurrentPortObject();
    if (port == nullptr || !port->IsOpen()) {
        return 0;
    }
    if (TCOM_PORT* com = control->FindComPort(control->CurrentPort()); com != nullptr) {
        // A COM reader counts as active while DSR is up. A USB reader counts as active while it is
        // still listed.
        return (com->ModemStatus() & serial::kDsr) != 0 ? 1 : 0;
    }
    return control->CheckUsbReaderPresent(control->CurrentPort()) == kUsbStillListed ? 1 : 0;
}

QUORIL_API std::int32_t RwIF_Chk_PortOpen(std::uint8_t port) noexcept {
    TPORT_CONTROL* control = PortControl();
    // Returns 1 only for the current port, and only while it is open. A port opened through
    // RwIF_RsOpen is not current, so it reads 0.
    if (control == nullptr || port == 0 || control->CurrentPort() != port) {
        return 0;
    }
    const TPORT_BASE* object = control->FindPort(port);
    return object != nullptr && object->IsOpen() ? 1 : 0;
}

QUORIL_API std::uint32_t RwIF_ChgSetting(std::uint8_t port, std::uint32_t kind,
                                         std::uint32_t value) noexcept {
    TPORT_CONTROL* control = PortControl();
    TPORT_BASE* object = control == nullptr ? nullptr : control->FindPort(port);
    // Only kind 0 does anything, setting fixedTimeout. Unknown ports and kinds are ignored, and 0
    // is returned in every case.
    if (object != nullptr && kind == 0) {
        object->fixedTimeout = value;
    }
    return 0;
}
