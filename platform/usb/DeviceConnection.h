// A reader opened through its socket in the device folder: I/O controls waited for, and one overlapped
// control at a time (sent now, its answer collected later). Answers are taken strictly by their length
// fields and never copied past the caller's room; anything that does not fit ends the connection.
#pragma once

#include <cstdint>
#include <string>

#include "platform/usb/Framing.h"

namespace usb {

class DeviceConnection {
  public:
    // How long a control waited for may take before the device counts as hung.
    static constexpr int kAnswerTimeoutMs = 5000;

    DeviceConnection() = default;
    ~DeviceConnection();
    DeviceConnection(const DeviceConnection&) = delete;
    DeviceConnection& operator=(const DeviceConnection&) = delete;

    // Connects to the reader's socket at `socketPath` as the door reaches it (os::ConnectInPlace): a link at
    // the name or on the way is followed only when it is this user's or root's, and what is connected is the
    // socket the walk found, whatever is put at the path meanwhile. False when no socket is reached there.
    bool Open(const std::string& socketPath);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

    // Sends one control and waits for its answer: up to `outMax` bytes into `out`, their count in `outLen`.
    // The status of the answer, or kDeviceGone (socket closed), kTimeout (no answer in time) or kInvalidData
    // (an answer longer than `outMax` or garbled); after those three the connection is closed. An overlapped
    // control still pending is answered first (Poll sees its outcome afterwards).
    std::uint32_t Control(std::uint32_t code, const std::uint8_t* in, std::uint32_t inLen, std::uint8_t* out,
                          std::uint32_t outMax, std::uint32_t& outLen, int timeoutMs = kAnswerTimeoutMs);

    // Sends an overlapped control; kSuccess when it went out. One at a time: a second while one is pending
    // gives kBusy.
    std::uint32_t Start(std::uint32_t code, const std::uint8_t* in, std::uint32_t inLen,
                        std::uint32_t outMax);
    bool Pending() const { return pending_; }
    // Whether the overlapped control has its answer; its status in `status`, its data in Completed(), its
    // code in CompletedCode(). False while it is still out or when none was started since the last
    // completion was taken. Never waits: the bytes of the answer that are in are taken, the rest later. An
    // answer that does not fit ends the connection (kInvalidData).
    bool Poll(std::uint32_t& status);
    const Bytes& Completed() const { return completed_; }
    // The code of the overlapped control that completed last (kept when its completion is taken; 0 after
    // the connection ended).
    std::uint32_t CompletedCode() const { return completedCode_; }
    // Lets the completion go, so that Poll says false until the next overlapped control completes.
    void TakeCompletion() { hasCompletion_ = false; }
    // Closes the connection when the device has hung up (its socket closed without a word); whether it is
    // still open. Never waits.
    bool CheckAlive();

  private:
    bool Send(const Bytes& bytes);
    // Reads one answer of at most `outMax` data bytes into `data`; the status, or one of this layer's own.
    std::uint32_t ReadAnswer(std::uint32_t outMax, Bytes& data, int timeoutMs);
    bool ReadExact(std::uint8_t* into, std::size_t count, int timeoutMs, std::uint32_t& failure);
    std::uint32_t Fail(std::uint32_t status);
    // Collects the pending overlapped answer before another control is answered: waits up to `timeoutMs`
    // for it when none of it is in yet; one that has begun but is not whole is garbled.
    std::uint32_t CollectPending(int timeoutMs);
    // Takes in, without waiting, what has arrived of the pending answer; true once it is complete.
    bool TakeArrived();
    void Complete(std::uint32_t status);

    int fd_ = -1;
    bool pending_ = false;
    std::uint32_t pendingCode_ = 0;
    std::uint32_t pendingMax_ = 0;
    Bytes arrived_;  // the bytes of the pending answer in so far, head included
    bool hasCompletion_ = false;
    std::uint32_t completedStatus_ = 0;
    std::uint32_t completedCode_ = 0;
    Bytes completed_;
};

}  // namespace usb
