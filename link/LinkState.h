// The link state of the one running session (program-wide, UI thread only): the frame being sent, the last
// frame received, the reply countdown and re-sends, and the tick pause of the line.
#pragma once

#include "link/LinkFrame.h"

#include <array>
#include <cstdint>

struct LinkState {
    std::array<std::uint8_t, linkframe::kMaxSendLength> txBuf{};
    int txLen = 0;
    std::array<std::uint8_t, 512> rxBuf{};  // last good frame (or modem reply) followed by zero bytes
    int rxLen = 0;
    int countdown = 0;      // ticks left to wait for the expected answer
    int resendsLeft = 0;    // 2 after a first sending
    int tickPauseMs = 100;  // 100 on the serial cable, 500 on the modem (times the session's time scale)
    int commMode = 1;       // 0 modem, 1 local: the frame log marks each line with it
};

extern LinkState CommLink;

// Sets the countdown, empties the receive side (buffer and port queue), then waits one tick pause.
void PrepareSend(int port, int countdown);
// Logs the frame as sent and writes it; the byte count written.
int WriteFrame(int port, const std::uint8_t* frame, int length);
// 1 when a complete, correct frame was read into CommLink.rxBuf (and logged), else 0.
int RecvFrame(int port);
