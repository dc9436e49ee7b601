// The link's frame receiver on any line bytes. A frame it takes is one the frame rules allow (start byte,
// decimal length, end byte, check sum) and is exactly the last bytes it read; a call reads at most 1024
// bytes; and a well-formed frame after noise without a start byte is always taken whole.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>

#include "core/AppState.h"
#include "link/Crc16.h"
#include "link/Ers.h"
#include "link/LinkFrame.h"
#include "link/LinkState.h"
#include "tests/fuzz/support/Check.h"
#include "tests/fuzz/support/FakeLine.h"

namespace {

constexpr int kPort = 3;

void CheckTakenFrame(const std::uint8_t* consumedEnd) {
    const int length = CommLink.rxLen;
    FUZZ_CHECK(length > linkframe::kWordAt && length <= linkframe::kMaxReceiveLength);
    const std::uint8_t* f = CommLink.rxBuf.data();
    FUZZ_CHECK(f[0] == linkframe::kStart);
    int declared = 0;
    for (int i = linkframe::kLengthAt; i < linkframe::kWordAt; ++i) {
        FUZZ_CHECK(f[i] >= '0' && f[i] <= '9');
        declared = declared * 10 + (f[i] - '0');
    }
    FUZZ_CHECK(declared == length);
    FUZZ_CHECK(f[length - 3] == linkframe::kEndByte);
    const std::uint16_t crc = Crc16(length - 3, f + 1);
    FUZZ_CHECK(f[length - 2] == (crc & 0xFF) && f[length - 1] == (crc >> 8));
    FUZZ_CHECK(std::all_of(f + length, f + CommLink.rxBuf.size(), [](std::uint8_t b) { return b == 0; }));
    FUZZ_CHECK(std::memcmp(consumedEnd - length, f, static_cast<std::size_t>(length)) == 0);
}

void RawBytes(const std::uint8_t* data, std::size_t size) {
    fakeline::Load({fakeline::Bytes(data, data + size)});
    fakeline::ReleaseNext();
    while (fakeline::Pending() > 0) {
        const std::size_t before = fakeline::Pending();
        const int taken = RecvFrame(kPort);
        const std::size_t read = before - fakeline::Pending();
        FUZZ_CHECK(read <= 1024);
        if (taken == 1) {
            CheckTakenFrame(data + (size - fakeline::Pending()));
        } else if (read == 0) {
            break;
        }
    }
}

// noise length, frame length, header bytes 1-7, payload: the frame is built and sealed here.
void NoiseThenFrame(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return;
    }
    const int length = 16 + data[0] % (linkframe::kMaxReceiveLength - 15);
    // Noise and frame fit the 1024 bytes one call reads.
    const std::size_t noise = std::min<std::size_t>(data[1] * 4u, 1024u - static_cast<std::size_t>(length));
    data += 2;
    size -= 2;
    fakeline::Bytes line;
    for (std::size_t i = 0; i < noise && i < size; ++i) {
        line.push_back(data[i] == linkframe::kStart ? 0 : data[i]);
    }
    std::uint8_t frame[linkframe::kMaxReceiveLength] = {linkframe::kStart};
    for (int i = 1; i < length - 4; ++i) {
        const std::size_t at = noise + static_cast<std::size_t>(i);
        frame[i] = at < size ? data[at] : 0;
    }
    for (int i = linkframe::kWordAt - 1, v = length; i >= linkframe::kLengthAt; --i, v /= 10) {
        frame[i] = static_cast<std::uint8_t>('0' + v % 10);
    }
    linkframe::SealFrame(frame, length);
    line.insert(line.end(), frame, frame + length);
    fakeline::Load({line});
    fakeline::ReleaseNext();
    FUZZ_CHECK(RecvFrame(kPort) == 1);
    FUZZ_CHECK(CommLink.rxLen == length);
    FUZZ_CHECK(std::memcmp(CommLink.rxBuf.data(), frame, static_cast<std::size_t>(length)) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Settings.Log = 0;  // no frame log files
    FUZZ_CHECK(ERS_Open(kPort, 4096, 4096) == 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    if (data[0] & 1) {
        NoiseThenFrame(data + 1, size - 1);
    } else {
        RawBytes(data + 1, size - 1);
    }
    return 0;
}
