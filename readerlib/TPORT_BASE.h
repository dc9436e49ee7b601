// What every reader port holds: the busy and running flags, the reply time-out and deadline, and one send and
// one receive buffer. The transports (COM, USB) supply opening state and the two halves of an exchange.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace quoril {

class TPORT_BASE {
  public:
    static constexpr std::size_t kBufferSize = 4096;
    static constexpr std::int32_t kDefaultReplyTimeout = 5000;

    TPORT_BASE() = default;
    virtual ~TPORT_BASE() = default;
    TPORT_BASE(const TPORT_BASE&) = delete;
    TPORT_BASE& operator=(const TPORT_BASE&) = delete;

    virtual bool IsOpen() const = 0;
    // Sends the send buffer (send count bytes) as one frame.
    virtual std::uint32_t SendFrame() = 0;
    // Collects one reply into the receive buffer. `noWait`: the caller does not wait for an answer, so a
    // missing head is not a failure; `done` is set when the result is final and the reply must not be
    // checked.
    virtual std::uint32_t ReceiveReply(bool noWait, bool& done) = 0;
    virtual std::uint32_t Close() = 0;

    void Reset();
    void ClearCounts() {
        receivedCount = 0;
        sendCount = 0;
    }

    bool busy = false;                                 // guarded by the port control's lock
    std::atomic<bool> running{false};                  // cleared by RwIF_Stop from any thread
    std::int32_t replyTimeout = kDefaultReplyTimeout;  // 0: no deadline
    std::uint32_t replyDeadline = 0;
    std::array<std::uint8_t, kBufferSize> receiveBuffer{};
    std::uint32_t receivedCount = 0;
    std::array<std::uint8_t, kBufferSize> sendBuffer{};
    std::uint32_t sendCount = 0;
    std::uint32_t fixedTimeout = 0;  // non-zero: Nm_Ic keeps the port's reply time-out
    bool sealed = false;             // the frame in the send buffer already ends in its check byte
};

}  // namespace quoril
