#include "platform/serial/ParityMarkDecoder.h"

namespace serial {

std::size_t ParityMarkDecoder::Decode(std::uint8_t* data, std::size_t count) {
    std::size_t out = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t c = data[i];
        switch (state_) {
            case State::Plain:
                if (c == 0xFF) {
                    state_ = State::Marked;
                } else {
                    data[out++] = c;
                }
                break;
            case State::Marked:
                if (c == 0x00) {
                    state_ = State::Error;
                } else {
                    // 0xFF 0xFF is a real 0xFF. The kernel makes no other pair; should one come, its second
                    // byte is kept. Never more than one byte out per byte in, so decoding in place stays
                    // safe.
                    data[out++] = c;
                    state_ = State::Plain;
                }
                break;
            case State::Error:
                data[out++] = kReplacement;
                state_ = State::Plain;
                break;
        }
    }
    return out;
}

}  // namespace serial
