/*
 * Implements the port hold. The constructor locks the current port only when a control, a non-zero
 * current number and a port object all exist. Otherwise it leaves kNotOpen, or kBusy when the lock
 * is refused. The destructor releases only a port it actually held.
 */
#include "readerlib/AcquiredPort.h"

#include "readerlib/Library.h"
#include "readerlib/ResultCodes.h"
#include "readerlib/TPORT_CONTROL.h"
#include "readerlib/Transaction.h"

namespace quoril {

AcquiredPort::AcquiredPort() noexcept : control_(PortControl()), result_(kNotOpen) {
    if (control_ == nullptr) {
        return;
    }
    const std::uint8_t n = control_->CurrentPort();
    if (n == 0) {
        return;
    }
    TPORT_BASE* port = control_->FindPort(n);
    if (port == nullptr) {
        return;
    }
    if (!control_->TryLockPort(n)) {
        result_ = kBusy;
        return;
    }
    number_ = n;
    port_ = port;
    result_ = kOk;
}

AcquiredPort::~AcquiredPort() {
    if (Held()) {
        control_->ReleasePort(number_);
    }
}

std::uint16_t AcquiredPort::CardTimeout() const {
    // number_ stays 0 when the port is not held, so a call without a hold reads or writes entry 0
    // of the table.
    return CardTimeoutTable()[number_];
}

void AcquiredPort::SetCardTimeout(std::uint16_t v) const {
    CardTimeoutTable()[number_] = v;
}

std::uint32_t AcquiredPort::Exchange() {
    return Transact(number_);
}

}  // namespace quoril
