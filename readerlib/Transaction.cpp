/*
 * Runs one framed exchange with a reader port and the retry loop around it. SendReceive seals the
 * send buffer with a check byte, sends, sets the reply deadline from the port's time-out, collects
 * the reply and tests its last byte and its status byte. Transact sends a frame again once on a
 * repeatable status, and once swaps in the resend request. The original frame is kept in a
 * KeptFrame, so the send buffer holds the command again when Transact returns.
 */
#include "readerlib/Transaction.h"

#include <array>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/os/Clock.h"
#include "readerlib/Library.h"
#include "readerlib/ReaderFrame.h"
#include "readerlib/ResultCodes.h"
#include "readerlib/TPORT_CONTROL.h"

namespace quoril {
namespace {

using std::chrono::milliseconds;

// The reader needs a moment after each reply before it takes the next frame, and a moment more before it can
// repeat a reply.
constexpr milliseconds kAfterReply{10};
constexpr milliseconds kBeforeResend{30};

void AddCheckByte(TPORT_BASE& port) {
    // sealed stops a second check byte when the same frame goes out again, and a full buffer gets
    // none.
    if (port.sealed || port.sendCount >= TPORT_BASE::kBufferSize) {
        return;
    }
    port.sendBuffer[port.sendCount] = XorCheck(port.sendBuffer.data(), port.sendCount);
    ++port.sendCount;
    port.sealed = true;
}

// The command frame, kept while the resend request occupies the send buffer.
struct KeptFrame {
    bool kept = false;
    std::array<std::uint8_t, TPORT_BASE::kBufferSize> bytes;
    std::uint32_t count = 0;
    bool sealed = false;

    void Keep(const TPORT_BASE& port) {
        // Only the first Keep counts, so the kept command is never replaced by the resend request.
        if (kept) {
            return;
        }
        std::memcpy(bytes.data(), port.sendBuffer.data(), port.sendCount);
        count = port.sendCount;
        sealed = port.sealed;
        kept = true;
    }
    void PutBack(TPORT_BASE& port) const {
        if (!kept) {
            return;
        }
        std::memcpy(port.sendBuffer.data(), bytes.data(), count);
        port.sendCount = count;
        port.sealed = sealed;
    }
};

}  // namespace

std::uint32_t SendReceive(std::uint32_t n, std::uint32_t flags) {
    TPORT_CONTROL* control = PortControl();
    TPORT_BASE* port = control == nullptr ? nullptr : control->FindPort(n);
    if (port == nullptr) {
        return kNoSuchPort;
    }
    if (!port->IsOpen()) {
        return kNotOpen;
    }
    if (flags & kAddCheckByte) {
        AddCheckByte(*port);
    }
    if (const std::uint32_t sent = port->SendFrame(); sent != kOk) {
        return sent;
    }
    port->running = true;
    const std::uint32_t now = os::TickCount();
    // With kNoReplyWait the deadline is now; on a USB port with a non-zero time-out, the first
    // poll that finds no reply ends the wait with done set.
    port->replyDeadline = (flags & kNoReplyWait) ? now : now + static_cast<std::uint32_t>(port->replyTimeout);

    bool done = false;
    const std::uint32_t received = port->ReceiveReply((flags & kNoReplyWait) != 0, done);
    if (done || received != kOk) {
        return received;
    }
    const std::uint32_t count = port->receivedCount;
    // The last byte must equal XorCheck over every byte before it, and an empty reply fails too.
    if (count == 0 || port->receiveBuffer[count - 1] != XorCheck(port->receiveBuffer.data(), count - 1)) {
        return kBadCheckByte;
    }
    // Example: status byte 0x12 gives kReaderStatusBase + 0x12.
    if (const std::uint8_t status = port->receiveBuffer[0]; status != 0) {
        return kReaderStatusBase + status;
    }
    std::this_thread::sleep_for(kAfterReply);
    return kOk;
}

std::uint32_t Transact(std::uint32_t n) {
    TPORT_CONTROL* control = PortControl();
    TPORT_BASE* port = control == nullptr ? nullptr : control->FindPort(n);
    if (port == nullptr) {
        return kNoSuchPort;
    }
    bool repeated = false;
    bool resent = false;
    KeptFrame kept;
    std::uint32_t r = kOk;
    for (;;) {
        r = SendReceive(n, kAddCheckByte);
        // Each kind of retry is taken at most once, so there are at most three sends. For example,
        // a repeatable status, then a resendable error, then either again ends with that result.
        if (IsRepeatableStatus(r) && !repeated) {
            repeated = true;
            continue;
        }
        if (IsResendable(r) && !resent) {
            // The command frame is saved before the resend request overwrites the send buffer.
            kept.Keep(*port);
            PutRawFrame(*port, kResendRequest);
            resent = true;
            std::this_thread::sleep_for(kBeforeResend);
            continue;
        }
        break;
    }
    // The command goes back with its sealed flag, so sending it again adds no second check byte.
    kept.PutBack(*port);
    return r;
}

}  // namespace quoril
