// The reader's frames. A command is: header, big-endian length L of what follows the first three bytes, 0x00,
// command code, p1, p2, [data length, data], zero padding up to 3 + L, and an XOR check byte. A reply is:
// reader status, L, L bytes (data, then the card's 16-bit status word), check byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "readerlib/TPORT_BASE.h"

namespace quoril {

// Frame headers: reader basics and Type A/B, reader configuration and extended commands, card commands.
inline constexpr std::uint8_t kReaderHeader = 0x40;
inline constexpr std::uint8_t kConfigHeader = 0x4C;
inline constexpr std::uint8_t kCardHeader = 0x4D;

// Asks the reader to send its last reply again (the check byte is added when it is sent).
inline constexpr std::uint8_t kResendRequest[3] = {0x80, 0x00, 0x00};

struct CommandHead {
    std::uint8_t header;
    std::uint8_t command;
    std::uint8_t p1 = 0;
    std::uint8_t p2 = 0;
};

std::uint8_t XorCheck(const std::uint8_t* bytes, std::size_t count);

// Writes a command without data into the port's send buffer; a `length` above 4 pads with zeros.
void PutFrame(TPORT_BASE& port, CommandHead head, std::uint16_t length = 4);
// Writes a command with a data-length byte and data; `length` 0 is the natural n + 5, a larger one pads with
// zeros. The caller keeps the frame inside the send buffer (data at most 255 bytes, length at most 4092).
void PutFrame(TPORT_BASE& port, CommandHead head, std::span<const std::uint8_t> data,
              std::uint16_t length = 0);
// Puts raw bytes as the frame (the check byte is not added here).
void PutRawFrame(TPORT_BASE& port, std::span<const std::uint8_t> bytes);

// A read-only view of the reply in a port's receive buffer. Every access stays inside the receive buffer,
// whatever length the reader wrote into its reply.
class ReaderReply {
  public:
    explicit ReaderReply(const TPORT_BASE& port) : port_(port) {}

    std::uint16_t Length() const { return WordAt(1); }
    std::uint8_t ByteAt(std::size_t offset) const;
    std::uint16_t WordAt(std::size_t offset) const;
    // Copies `count` bytes from `offset` to `out`, cut at the end of the receive buffer.
    void CopyOut(std::size_t offset, std::size_t count, std::uint8_t* out) const;

    // The reply convention of the card commands: with L below 3 the status word at offset 3; otherwise the L
    // - 2 data bytes from offset 3 go to `out` (when given) and the status word after them is the result.
    std::uint32_t Convention(std::uint8_t* out) const;
    // The status word of a reply without data, at offset 3 whatever L says.
    std::uint32_t StatusAt3() const { return WordAt(3); }

  private:
    const TPORT_BASE& port_;
};

}  // namespace quoril
