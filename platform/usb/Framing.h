// One device I/O control on a reader's socket. Request: {u32 code, u32 in_len, u32 out_max, in bytes};
// answer: {u32 status, u32 out_len, out bytes}; all little-endian. The status is a Windows error number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace usb {

using Bytes = std::vector<std::uint8_t>;

// The answer statuses the reader library tells apart, and the ones this layer gives itself.
namespace Status {
inline constexpr std::uint32_t kSuccess = 0;
inline constexpr std::uint32_t kInvalidData = 13;  // an answer that does not fit its request
inline constexpr std::uint32_t kCrc = 23;
inline constexpr std::uint32_t kTimeout = 121;  // no answer in time
inline constexpr std::uint32_t kBusy = 170;
inline constexpr std::uint32_t kAborted = 995;
inline constexpr std::uint32_t kIoDevice = 1117;
inline constexpr std::uint32_t kDeviceGone = 1167;  // the reader's socket is closed or gone
}  // namespace Status

// Neither side takes a request or an answer carrying more than this: a length beyond it is garbage.
inline constexpr std::uint32_t kMaxPayload = 65536;

inline constexpr std::size_t kRequestHead = 12;
inline constexpr std::size_t kAnswerHead = 8;

Bytes EncodeRequest(std::uint32_t code, const std::uint8_t* in, std::uint32_t inLen, std::uint32_t outMax);
Bytes EncodeAnswer(std::uint32_t status, const std::uint8_t* out, std::uint32_t outLen);

void PutU32(std::uint8_t* at, std::uint32_t value);
std::uint32_t GetU32(const std::uint8_t* at);

struct Request {
    std::uint32_t code = 0;
    std::uint32_t outMax = 0;
    Bytes in;
};

// Takes requests out of the bytes a connection delivers, however they are cut.
class RequestParser {
  public:
    void Feed(const std::uint8_t* bytes, std::size_t count);
    // The next whole request, if one is in. A request announcing more than kMaxPayload input makes the
    // stream unusable: Broken() is set and nothing more comes out.
    std::optional<Request> Next();
    bool Broken() const { return broken_; }

  private:
    Bytes pending_;
    bool broken_ = false;
};

}  // namespace usb
