// Cuts the bytes the library sends into frames (head, length L, L bytes, check byte) and judges each one. A
// frame whose bytes stop coming for longer than the gap is reported as cut short and dropped.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tools/cardsim/ReaderModel.h"

namespace cardsim {

using Clock = std::chrono::steady_clock;

struct ReceivedFrame {
    Bytes bytes;
    bool ok = false;
    std::string verdict;  // "ok" or what is wrong with the frame
};

// "ok", or why a complete frame is not one the reader takes (check byte, length, layout).
std::string CheckFrame(const Bytes& frame);

class FrameAssembler {
  public:
    explicit FrameAssembler(std::chrono::milliseconds gap) : gap_(gap) {}

    std::vector<ReceivedFrame> Feed(const std::uint8_t* bytes, std::size_t count, Clock::time_point now);
    // The partial frame whose gap has run out, if any.
    std::optional<ReceivedFrame> Expire(Clock::time_point now);
    // Milliseconds until a partial frame would expire; -1 without one.
    int MsUntilExpiry(Clock::time_point now) const;

  private:
    Bytes pending_;
    Clock::time_point lastByte_;
    std::chrono::milliseconds gap_;
};

}  // namespace cardsim
