// Faults a test lines up for the next replies, one per reply: a reader status instead of the answer, or the
// answer spoiled on the way (bad check byte, cut short, never sent, sent late, split by a gap, followed by
// surplus bytes after its check byte).
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "tools/cardsim/ReaderModel.h"

namespace cardsim {

struct Fault {
    enum class Kind { Status, BadXor, Truncate, Silence, Late, Split, Surplus };
    Kind kind = Kind::Status;
    int a = 0;  // status byte, byte count (cut to or added), delay, or split position
    int b = 0;  // gap of a split
};

// A piece of a reply and how long to wait (ms, already scaled) before sending it.
struct Chunk {
    Bytes bytes;
    double delayMs = 0;
};

class FaultQueue {
  public:
    // "status 81", "badxor", "truncate 2", "silence", "late 600", "split 3 200", "surplus 3".
    static bool Parse(const std::vector<std::string>& words, Fault& fault, std::string& error);

    void Push(const Fault& fault) { faults_.push_back(fault); }
    std::optional<Fault> Pop();
    // The status fault at the front, taken off the queue; nothing when the front is another kind.
    std::optional<Fault> PopStatus();
    std::size_t Size() const { return faults_.size(); }
    void Clear() { faults_.clear(); }

  private:
    std::deque<Fault> faults_;
};

// How a reply goes on the wire under a fault (or none). Delays are multiplied by `scale`.
std::vector<Chunk> PlanReply(const Bytes& reply, const std::optional<Fault>& fault, double scale);

}  // namespace cardsim
