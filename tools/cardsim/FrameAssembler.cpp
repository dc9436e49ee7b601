/*
 * Splits the incoming byte stream into frames by their length field and judges each one with
 * CheckFrame. Feed buffers the bytes and returns every frame they complete. Expire and
 * MsUntilExpiry use the time of the last Feed to drop a partial frame once the gap has passed.
 */
#include "tools/cardsim/FrameAssembler.h"

#include <algorithm>

namespace cardsim {
namespace {

// Four framing bytes plus the largest length accepted, 4092.
constexpr std::size_t kMaxFrame = 4096;

std::size_t FrameSize(const Bytes& b) {
    // Returns 0 until the two length bytes are in; e.g. 40 00 05 gives 9 (head, two length bytes,
    // 5 bytes, check byte).
    return b.size() < 3 ? 0 : 4u + ((b[1] << 8) | b[2]);
}

}  // namespace

std::string CheckFrame(const Bytes& frame) {
    if (frame.size() < 4 || frame.size() != FrameSize(frame)) {
        return "bad length";
    }
    if (frame.back() != Xor(frame.data(), frame.size() - 1)) {
        return "bad check byte";
    }
    const std::size_t length = frame.size() - 4;
    if (frame[0] == 0x80) {
        return length == 0 ? "ok" : "bad resend request";
    }
    if (frame[0] != 0x40 && frame[0] != 0x4C && frame[0] != 0x4D) {
        return "ok (unknown header)";
    }
    // Known heads need the four command bytes with byte 3 zero. When data is present, byte 7 is
    // its length and the data from byte 8 must end before the check byte: with L = 6, a length
    // byte of 1 passes (9 ≤ 9) and 2 fails.
    if (length < 4 || frame[3] != 0x00) {
        return "bad command layout";
    }
    // With data, its length byte must fit inside the frame.
    if (length >= 5 && 8u + frame[7] > 3 + length) {
        return "data length beyond the frame";
    }
    return "ok";
}

std::vector<ReceivedFrame> FrameAssembler::Feed(const std::uint8_t* bytes, std::size_t count,
                                                Clock::time_point now) {
    std::vector<ReceivedFrame> frames;
    lastByte_ = now;
    pending_.insert(pending_.end(), bytes, bytes + count);
    for (;;) {
        const std::size_t size = FrameSize(pending_);
        if (size == 0) {
            break;
        }
        // The whole buffer is reported and thrown away, so the next bytes start a fresh frame.
        if (size > kMaxFrame) {
            frames.push_back({pending_, false, "length field beyond 4092"});
            pending_.clear();
            break;
        }
        if (pending_.size() < size) {
            break;
        }
        ReceivedFrame f;
        f.bytes.assign(pending_.begin(), pending_.begin() + static_cast<long>(size));
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(size));
        f.verdict = CheckFrame(f.bytes);
        // "ok (unknown header)" counts as taken too.
        f.ok = f.verdict.starts_with("ok");
        frames.push_back(std::move(f));
    }
    return frames;
}

std::optional<ReceivedFrame> FrameAssembler::Expire(Clock::time_point now) {
    if (pending_.empty() || now - lastByte_ < gap_) {
        return std::nullopt;
    }
    ReceivedFrame f{pending_, false, "frame cut short"};
    pending_.clear();
    return f;
}

int FrameAssembler::MsUntilExpiry(Clock::time_point now) const {
    if (pending_.empty()) {
        return -1;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(lastByte_ + gap_ - now).count();
    // An overdue frame counts as 0, so a poll waiting on this returns at once.
    return static_cast<int>(std::max<long>(left, 0));
}

}  // namespace cardsim
