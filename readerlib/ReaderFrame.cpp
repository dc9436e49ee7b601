/*
 * Writes command frames into a port's send buffer and reads replies from its receive buffer:
 * PutHead fills the seven head bytes, PutFrame adds the optional data-length byte and data, and
 * PadTo zero-fills up to 3 + L, records sendCount and clears sealed; ReaderReply's readers clamp
 * every offset to the receive buffer.
 */
#include "readerlib/ReaderFrame.h"

#include <algorithm>
#include <cstring>

namespace quoril {
namespace {

std::uint32_t PutHead(TPORT_BASE& port, CommandHead head, std::uint16_t length) {
    auto& b = port.sendBuffer;
    b[0] = head.header;
    b[1] = static_cast<std::uint8_t>(length >> 8);
    b[2] = static_cast<std::uint8_t>(length);
    b[3] = 0x00;
    b[4] = head.command;
    b[5] = head.p1;
    b[6] = head.p2;
    return 7;
}

void PadTo(TPORT_BASE& port, std::uint32_t filled, std::uint16_t length) {
    // End is capped one byte short of the buffer; with L = 10, bytes 7 to 12 are zeroed and
    // sendCount is 13, while a frame already past 3 + L keeps its own length.
    const std::uint32_t end = std::min<std::uint32_t>(3u + length, TPORT_BASE::kBufferSize - 1);
    if (filled < end) {
        std::fill(port.sendBuffer.begin() + filled, port.sendBuffer.begin() + end, 0);
        filled = end;
    }
    port.sendCount = filled;
    port.sealed = false;
}

}  // namespace

std::uint8_t XorCheck(const std::uint8_t* bytes, std::size_t count) {
    std::uint8_t x = 0;
    for (std::size_t i = 0; i < count; ++i) {
        x ^= bytes[i];
    }
    return x;
}

void PutFrame(TPORT_BASE& port, CommandHead head, std::uint16_t length) {
    PadTo(port, PutHead(port, head, length), length);
}

void PutFrame(TPORT_BASE& port, CommandHead head, std::span<const std::uint8_t> data, std::uint16_t length) {
    // The data-length field is one byte, so data beyond 255 bytes is dropped; 3 data bytes with
    // length 0 give L = 8: 0x00, command, p1, p2, count, then the 3 data bytes.
    const std::size_t n = std::min<std::size_t>(data.size(), 255);
    if (length == 0) {
        length = static_cast<std::uint16_t>(n + 5);
    }
    std::uint32_t filled = PutHead(port, head, length);
    port.sendBuffer[filled++] = static_cast<std::uint8_t>(n);
    if (n > 0) {
        std::memcpy(port.sendBuffer.data() + filled, data.data(), n);
    }
    PadTo(port, filled + static_cast<std::uint32_t>(n), length);
}

void PutRawFrame(TPORT_BASE& port, std::span<const std::uint8_t> bytes) {
    const std::size_t n = std::min(bytes.size(), TPORT_BASE::kBufferSize);
    if (n > 0) {
        std::memcpy(port.sendBuffer.data(), bytes.data(), n);
    }
    port.sendCount = static_cast<std::uint32_t>(n);
    port.sealed = false;
}

std::uint8_t ReaderReply::ByteAt(std::size_t offset) const {
    // Offsets past the buffer read as 0 rather than failing.
    return offset < port_.receiveBuffer.size() ? port_.receiveBuffer[offset] : 0;
}

std::uint16_t ReaderReply::WordAt(std::size_t offset) const {
    return static_cast<std::uint16_t>((ByteAt(offset) << 8) | ByteAt(offset + 1));
}

void ReaderReply::CopyOut(std::size_t offset, std::size_t count, std::uint8_t* out) const {
    if (out == nullptr || offset >= port_.receiveBuffer.size()) {
        return;
    }
    count = std::min(count, port_.receiveBuffer.size() - offset);
    if (count > 0) {
        std::memcpy(out, port_.receiveBuffer.data() + offset, count);
    }
}

std::uint32_t ReaderReply::Convention(std::uint8_t* out) const {
    const std::uint16_t length = Length();
    if (length < 3) {
        return StatusAt3();
    }
    // With L = 6 the 4 data bytes at offsets 3 to 6 are copied and the status word comes from
    // offsets 7 and 8.
    CopyOut(3, length - 2u, out);
    return WordAt(3u + length - 2u);
}

}  // namespace quoril
