#include "link/LinkState.h"

#include "link/CommLog.h"
#include "link/Crc16.h"
#include "link/Ers.h"

#include <chrono>
#include <cstring>
#include <thread>

LinkState CommLink;

void PrepareSend(int port, int countdown) {
    CommLink.countdown = countdown;
    CommLink.rxLen = 0;
    ERS_Purge(port);
    CommLink.rxBuf.fill(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(CommLink.tickPauseMs));
}

int WriteFrame(int port, const std::uint8_t* frame, int length) {
    WriteCommLog(0);
    return ERS_Write(port, frame, length);
}

int RecvFrame(int port) {
    enum class Phase { Hunting, Header, Body };
    std::array<std::uint8_t, 512> frame{};
    Phase phase = Phase::Hunting;
    int index = 0;
    int length = 0;
    // A line that never stops sending (noise, a babbling device) must not hold the UI thread: after this
    // many bytes the call counts as a tick without an answer and the next tick goes on reading.
    constexpr int kMaxBytesPerCall = 1024;
    for (int taken = 0; taken < kMaxBytesPerCall; ++taken) {
        std::uint8_t byte = 0;
        if (ERS_Read(port, &byte, 1) != 1) {
            return 0;  // a partly read frame is dropped
        }
        switch (phase) {
            case Phase::Hunting:
                if (byte == linkframe::kStart) {
                    frame.fill(0);
                    frame[0] = byte;
                    index = 1;
                    phase = Phase::Header;
                }
                break;
            case Phase::Header: {
                frame[static_cast<std::size_t>(index++)] = byte;
                if (index < linkframe::kWordAt) {
                    break;
                }
                length = 0;
                bool digits = true;
                for (int i = linkframe::kLengthAt; i < linkframe::kWordAt; ++i) {
                    const std::uint8_t c = frame[static_cast<std::size_t>(i)];
                    digits = digits && c >= '0' && c <= '9';
                    length = length * 10 + (c - '0');
                }
                // A length that cannot hold its own header, or longer than any frame, is not a frame start.
                if (!digits || length <= linkframe::kWordAt || length > linkframe::kMaxReceiveLength) {
                    phase = Phase::Hunting;
                    break;
                }
                phase = Phase::Body;
                break;
            }
            case Phase::Body:
                frame[static_cast<std::size_t>(index++)] = byte;
                if (index < length) {
                    break;
                }
                {
                    const std::uint16_t crc = Crc16(length - 3, frame.data() + 1);
                    const bool good = frame[static_cast<std::size_t>(length - 3)] == linkframe::kEndByte &&
                                      frame[static_cast<std::size_t>(length - 2)] == (crc & 0xFF) &&
                                      frame[static_cast<std::size_t>(length - 1)] == (crc >> 8);
                    if (!good) {
                        return 0;
                    }
                }
                CommLink.rxBuf.fill(0);
                std::memcpy(CommLink.rxBuf.data(), frame.data(), static_cast<std::size_t>(length));
                CommLink.rxLen = length;
                WriteCommLog(1);
                return 1;
        }
    }
    return 0;
}
