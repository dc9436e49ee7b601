// The terminal's side of the link frames, written apart from the program's own code so that the two check
// each other: building a frame, and assembling received bytes into checked frames.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace termsim {

using Bytes = std::vector<std::uint8_t>;

std::uint16_t Crc16Arc(const std::uint8_t* p, std::size_t n);

// FC "R01T01" <resend> "LLLL" <word> <data> 7E FB <crc lo> <crc hi>
Bytes MakeFrame(std::string_view word, const Bytes& data, std::uint8_t resend = 0);
// Sets byte 7 and the check sum again.
void Remark(Bytes& frame, std::uint8_t resend);

std::string WordOf(const Bytes& frame);  // bytes 12-15

// Assembles frames out of a byte stream: hunts for 0xFC, reads the length digits, checks 0xFB and the CRC.
// Frames that fail a check are dropped.
class FrameAssembler {
  public:
    // Feeds one byte; true when it completed a good frame (then in Frame()).
    bool Feed(std::uint8_t byte);
    const Bytes& Frame() const { return frame_; }
    bool Hunting() const { return buf_.empty(); }
    void Reset() { buf_.clear(); }

  private:
    Bytes buf_;
    Bytes frame_;
    int length_ = 0;
};

}  // namespace termsim
