// Undoes the kernel's marking of received bytes when the parity check is on: a byte that failed the check
// arrives as 0xFF 0x00 <byte> and becomes the error replacement character (a space, as the terminals' line
// settings ask for); a real 0xFF arrives doubled and becomes one 0xFF. A mark split between two reads is
// finished by the next read.
#pragma once

#include <cstddef>
#include <cstdint>

namespace serial {

class ParityMarkDecoder {
  public:
    static constexpr std::uint8_t kReplacement = 0x20;

    // Decodes `count` raw bytes of `data` in place; returns how many decoded bytes now start the buffer.
    std::size_t Decode(std::uint8_t* data, std::size_t count);
    // Forgets a mark that was begun (after a purge of the receive side).
    void Reset() { state_ = State::Plain; }

  private:
    enum class State { Plain, Marked, Error };
    State state_ = State::Plain;
};

}  // namespace serial
