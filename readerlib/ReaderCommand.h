// One reader command as the command exports run it: hold the current port, write the frame, exchange it with
// the command's reply time-out (put back afterwards), and read the reply only when the exchange succeeded.
// The port is released on every path.
#pragma once

#include <cstdint>
#include <span>

#include "readerlib/AcquiredPort.h"
#include "readerlib/ReaderFrame.h"
#include "readerlib/ResultCodes.h"

namespace quoril {

class ReaderCommand {
  public:
    enum class Timing {
        Basic,       // 700 ms
        Card,        // 700 + ceil(v / 2)
        TypeB,       // by the slot code in p2
        AutoSearch,  // by p1, p2 and the search record (the data)
        FeliCa,      // the card's response time, from the IDm and list in the data (see TimedFeliCa)
        PortOwn,     // the port's current reply time-out
        NoAnswer,    // 1 ms: the reader answers late or not at all
    };

    explicit ReaderCommand(CommandHead head) : head_(head) {}

    // A frame without data whose length field is `length` (zero padding beyond the 4 bytes it fills).
    ReaderCommand& Padded(std::uint16_t length) {
        length_ = length;
        return *this;
    }
    // A frame with a data-length byte and `data`; `length` 0 is the natural n + 5.
    ReaderCommand& Data(std::span<const std::uint8_t> data, std::uint16_t length = 0) {
        data_ = data;
        hasData_ = true;
        length_ = length;
        return *this;
    }
    ReaderCommand& Timed(Timing timing) {
        timing_ = timing;
        return *this;
    }
    // A FeliCa card command: the data is the card's IDm followed by the parameter list.
    ReaderCommand& TimedFeliCa(std::uint8_t feliCaCommand) {
        timing_ = Timing::FeliCa;
        feliCaCommand_ = feliCaCommand;
        return *this;
    }

    // `read(reply, port)` gives the export's result from a reply that came back whole. `valid` false: a
    // caller buffer cannot be used, so nothing is sent and the result is kBadArgument.
    template <typename Read>
    std::uint32_t Run(Read&& read, bool valid = true) const {
        AcquiredPort port;
        if (!port.Held()) {
            return port.Result();
        }
        if (!valid) {
            return kBadArgument;
        }
        const std::uint32_t r = Exchange(port);
        if (r != kOk) {
            return r;
        }
        return read(port.Reply(), port);
    }

    // The exchange's own result (for the commands whose reply carries nothing to read).
    std::uint32_t RunExchange() const;
    // The status word at reply offset 3.
    std::uint32_t RunStatus() const;
    // The reply convention: L - 2 data bytes to `out` (which must be given), the status word after them.
    std::uint32_t RunConvention(std::uint8_t* out) const;

  private:
    std::uint32_t Exchange(AcquiredPort& port) const;
    // Sets the command's reply time-out on the port; the one it replaces.
    std::int32_t SetTimeout(AcquiredPort& port) const;

    CommandHead head_;
    std::span<const std::uint8_t> data_;
    bool hasData_ = false;
    std::uint16_t length_ = 4;
    Timing timing_ = Timing::Basic;
    std::uint8_t feliCaCommand_ = 0;
};

}  // namespace quoril
