// The simulator's control channel: one command a line on standard input, one answer a line on standard output
// ("OK ..." or "ERR ..."). Tests place and remove cards, line up faults and read back what the reader
// received.
#pragma once

#include <string>
#include <vector>

#include "tools/cardsim/FaultQueue.h"
#include "tools/cardsim/ReaderModel.h"
#include "tools/cardsim/UsbEndpoint.h"

namespace cardsim {

// What the reader saw since the last look: frames (as hex) and the number of frames it refused.
struct Journal {
    std::vector<std::string> frames;
    int refused = 0;
};

class ControlChannel {
  public:
    ControlChannel(ReaderModel& model, FaultQueue& faults, Journal& journal, double& scale, UsbEndpoint& usb,
                   std::string usbPath, std::uint32_t serial)
        : model_(model),
          faults_(faults),
          journal_(journal),
          scale_(scale),
          usb_(usb),
          usbPath_(std::move(usbPath)),
          serial_(serial) {}

    // The answer to one command line; `quit` is set by "quit".
    std::string Handle(const std::string& line, bool& quit);

  private:
    std::string PlaceFeliCa(const std::vector<std::string>& w);
    std::string SetBlock(const std::vector<std::string>& w);
    std::string PlaceTypeA(const std::vector<std::string>& w);
    std::string Canned(const std::vector<std::string>& w);
    std::string Usb(const std::vector<std::string>& w);

    ReaderModel& model_;
    FaultQueue& faults_;
    Journal& journal_;
    double& scale_;
    UsbEndpoint& usb_;
    std::string usbPath_;
    std::uint32_t serial_;
};

}  // namespace cardsim
