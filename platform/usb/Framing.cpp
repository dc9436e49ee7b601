/*
 * Encodes requests and answers into their little-endian frames and parses requests back out of a
 * byte stream: Feed appends whatever arrives, and Next takes one whole request from the front once
 * its head and its announced input are both in.
 */
#include "platform/usb/Framing.h"

namespace usb {

void PutU32(std::uint8_t* at, std::uint32_t value) {
    // Least significant byte first, so 0x01020304 is stored as 04 03 02 01; GetU32 reads the same
    // order back.
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

std::uint32_t GetU32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

Bytes EncodeRequest(std::uint32_t code, const std::uint8_t* in, std::uint32_t inLen, std::uint32_t outMax) {
    Bytes bytes(kRequestHead + inLen);
    PutU32(&bytes[0], code);
    PutU32(&bytes[4], inLen);
    PutU32(&bytes[8], outMax);
    if (inLen > 0) {
        std::copy(in, in + inLen, bytes.begin() + kRequestHead);
    }
    return bytes;
}

Bytes EncodeAnswer(std::uint32_t status, const std::uint8_t* out, std::uint32_t outLen) {
    Bytes bytes(kAnswerHead + outLen);
    PutU32(&bytes[0], status);
    PutU32(&bytes[4], outLen);
    if (outLen > 0) {
        std::copy(out, out + outLen, bytes.begin() + kAnswerHead);
    }
    return bytes;
}

void RequestParser::Feed(const std::uint8_t* bytes, std::size_t count) {
    if (!broken_) {
        pending_.insert(pending_.end(), bytes, bytes + count);
    }
}

std::optional<Request> RequestParser::Next() {
    if (broken_ || pending_.size() < kRequestHead) {
        return std::nullopt;
    }
    const std::uint32_t inLen = GetU32(&pending_[4]);
    // The length is checked before waiting for the body, so a garbled head cannot make the parser
    // buffer up to 4 GiB; once broken, the buffer is dropped and Feed ignores every later byte.
    if (inLen > kMaxPayload) {
        broken_ = true;
        pending_.clear();
        return std::nullopt;
    }
    if (pending_.size() < kRequestHead + inLen) {
        return std::nullopt;
    }
    Request request;
    request.code = GetU32(&pending_[0]);
    request.outMax = GetU32(&pending_[8]);
    request.in.assign(pending_.begin() + kRequestHead, pending_.begin() + kRequestHead + inLen);
    // Only the consumed request is erased, so bytes of a following request that came in the same
    // read stay for the next call.
    pending_.erase(pending_.begin(), pending_.begin() + kRequestHead + inLen);
    return request;
}

}  // namespace usb
