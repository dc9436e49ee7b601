// The parity-mark decoder on any bytes cut into any reads: it gives what a plain reference decoding of the
// whole stream gives (0xFF 0xFF is one 0xFF, 0xFF 0x00 x is one replacement, any other byte stands), however
// the stream is split, and never more bytes than it was given.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/serial/ParityMarkDecoder.h"
#include "tests/fuzz/support/Check.h"

namespace {

std::vector<std::uint8_t> Reference(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] != 0xFF) {
            out.push_back(data[i]);
        } else if (i + 1 >= size) {
            break;  // a mark begun at the very end waits for the next read
        } else if (data[i + 1] != 0x00) {
            // 0xFF 0xFF is one 0xFF; any other pair is none the kernel makes, and its second byte stands.
            out.push_back(data[++i]);
        } else if (i + 2 >= size) {
            break;
        } else {
            out.push_back(serial::ParityMarkDecoder::kReplacement);
            i += 2;
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const unsigned split = data[0];  // each read takes 1 + (split + k) % 7 bytes
    ++data;
    --size;
    serial::ParityMarkDecoder decoder;
    std::vector<std::uint8_t> decoded;
    std::size_t at = 0;
    for (unsigned k = 0; at < size; ++k) {
        const std::size_t n = std::min<std::size_t>(1 + (split + k) % 7, size - at);
        std::vector<std::uint8_t> chunk(data + at, data + at + n);
        const std::size_t out = decoder.Decode(chunk.data(), chunk.size());
        FUZZ_CHECK(out <= n);
        decoded.insert(decoded.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(out));
        at += n;
    }
    FUZZ_CHECK(decoded == Reference(data, size));
    return 0;
}
