/*
 * Builds link frames and checks received ones with one layout: 0xFC, the header text, the resend
 * byte at index 7, four length digits at 8-11, the four-letter word at 12-15, data from 16, then
 * 0x7E, 0xFB and a CRC low byte first. MakeFrame lays the frame out with zero CRC bytes and leaves
 * the checksum to Remark. FrameAssembler recomputes the same CRC over the same span before it
 * accepts a frame.
 */
#include "SimFrame.h"

#include <cstdio>

namespace termsim {

// Reflected CRC-16 with polynomial 0xA001 and initial value 0, worked one bit at a time.
std::uint16_t Crc16Arc(const std::uint8_t* p, std::size_t n) {
    std::uint16_t crc = 0;
    while (n-- > 0) {
        crc ^= *p++;
        for (int k = 0; k < 8; ++k) {
            crc = (crc & 1u) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001u)
                             : static_cast<std::uint16_t>(crc >> 1);
        }
    }
    return crc;
}

Bytes MakeFrame(std::string_view word, const Bytes& data, std::uint8_t resend) {
    Bytes f = {0xFC, 'R', '0', '1', 'T', '0', '1', resend};
    // The length counts the whole frame: 16 header bytes, the data and 4 trailer bytes; 12 data
    // bytes give 32, written as "0032".
    const std::size_t length = 16 + data.size() + 4;
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04zu", length);
    f.insert(f.end(), digits, digits + 4);
    f.insert(f.end(), word.begin(), word.end());
    // Pads a word shorter than four letters with '_' ("END" becomes "END_") and cuts a longer one
    // to four.
    f.resize(12 + 4, '_');
    f.insert(f.end(), data.begin(), data.end());
    f.push_back(0x7E);
    f.push_back(0xFB);
    f.push_back(0);
    f.push_back(0);
    Remark(f, resend);
    return f;
}

void Remark(Bytes& f, std::uint8_t resend) {
    f[7] = resend;
    // The sum runs from index 1 up to and including the 0xFB byte, leaving out the leading 0xFC
    // and the two CRC bytes.
    const std::uint16_t crc = Crc16Arc(f.data() + 1, f.size() - 3);
    f[f.size() - 2] = static_cast<std::uint8_t>(crc & 0xFF);
    f[f.size() - 1] = static_cast<std::uint8_t>(crc >> 8);
}

std::string WordOf(const Bytes& frame) {
    if (frame.size() < 16) {
        return {};
    }
    return std::string(frame.begin() + 12, frame.begin() + 16);
}

bool FrameAssembler::Feed(std::uint8_t byte) {
    if (buf_.empty()) {
        if (byte == 0xFC) {
            buf_.push_back(byte);
        }
        return false;
    }
    buf_.push_back(byte);
    if (buf_.size() == 12) {
        length_ = 0;
        for (std::size_t i = 8; i < 12; ++i) {
            if (buf_[i] < '0' || buf_[i] > '9') {
                buf_.clear();
                return false;
            }
            length_ = length_ * 10 + (buf_[i] - '0');
        }
        // A length outside 20..150 drops the partial frame; the bytes already taken are not
        // searched again for 0xFC.
        if (length_ < 20 || length_ > 150) {
            buf_.clear();
        }
        return false;
    }
    if (buf_.size() < 12 || static_cast<int>(buf_.size()) < length_) {
        return false;
    }
    Bytes f;
    f.swap(buf_);
    const std::uint16_t crc = Crc16Arc(f.data() + 1, f.size() - 3);
    const bool good =
        f[f.size() - 3] == 0xFB && f[f.size() - 2] == (crc & 0xFF) && f[f.size() - 1] == (crc >> 8);
    if (!good) {
        return false;
    }
    frame_ = std::move(f);
    return true;
}

}  // namespace termsim
