// The simulated card reader/writer on a pseudo-terminal and, when asked, on a USB device socket: takes frames
// from the library, answers them as the reader would (or as the fault queue says) on the way they came, logs
// every frame, and obeys the control channel on standard input.
#pragma once

#include <deque>
#include <string>

#include "tools/cardsim/ControlChannel.h"
#include "tools/cardsim/FaultQueue.h"
#include "tools/cardsim/FrameAssembler.h"
#include "tools/cardsim/FrameLog.h"
#include "tools/cardsim/PtyEndpoint.h"
#include "tools/cardsim/ReaderModel.h"
#include "tools/cardsim/UsbEndpoint.h"

namespace cardsim {

struct SimOptions {
    std::string link;    // symbolic link to create to the pseudo-terminal (e.g. $QUILMAR_COM_DIR/COM1)
    std::string log;     // frame log file; standard error when empty
    double scale = 1.0;  // multiplies the simulator's own delays (late and split replies, frame gap)
    std::string usb;     // also serve the reader as a USB device on this socket (in the USB device folder)
    std::uint32_t serial = 1;  // the USB reader's serial number
};

class CardSimulator {
  public:
    explicit CardSimulator(const SimOptions& options);
    // Runs until "quit" or the end of standard input; the process's exit code.
    int Run();

  private:
    static constexpr int kPty = 0;

    void ReadFromLibrary(Clock::time_point now);
    // `target`: the USB connection the frame came on, kPty for the pseudo-terminal.
    void Answer(const ReceivedFrame& frame, Clock::time_point now, int target);
    void SendDue(Clock::time_point now);
    bool ReadControl();
    int PollTimeout(Clock::time_point now) const;

    SimOptions options_;
    PtyEndpoint pty_;
    ReaderModel model_;
    FaultQueue faults_;
    Journal journal_;
    double scale_;
    UsbEndpoint usb_;
    ControlChannel control_;
    FrameAssembler assembler_;
    FrameLog log_;
    struct Pending {
        Clock::time_point at;
        Bytes bytes;
        int target;
    };
    std::deque<Pending> outgoing_;
    std::string controlLine_;
};

}  // namespace cardsim
