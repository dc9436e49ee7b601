/*
 * Carries out one ReaderCommand on a held port: Exchange writes the frame, swaps in the reply
 * time-out that SetTimeout chose and puts the old one back after the exchange, and the Run helpers
 * add holding the port and reading the reply.
 */
#include "readerlib/ReaderCommand.h"

#include "readerlib/CommandTimeouts.h"
#include "readerlib/Library.h"

namespace quoril {

std::uint32_t ReaderCommand::Exchange(AcquiredPort& port) const {
    if (hasData_) {
        PutFrame(port.Port(), head_, data_, length_);
    } else {
        PutFrame(port.Port(), head_, length_);
    }
    const std::int32_t saved = SetTimeout(port);
    const std::uint32_t r = port.Exchange();
    // Restored whatever the exchange returned, so the next command on this port starts from its
    // previous time-out.
    port.Port().replyTimeout = saved;
    return r;
}

std::int32_t ReaderCommand::SetTimeout(AcquiredPort& port) const {
    TPORT_BASE& object = port.Port();
    const std::uint16_t v = port.CardTimeout();
    switch (timing_) {
        case Timing::Basic:
            return SetCommandTimeout(object, v, 2);
        case Timing::Card:
            return SetCommandTimeout(object, v, 1);
        case Timing::TypeB:
            return SetTypeBTimeout(object, v, head_.p2);
        case Timing::AutoSearch:
            return SetAutoSearchTimeout(object, v, head_.p1, head_.p2, data_);
        case Timing::FeliCa:
            if (const TFeliCa_DATA* table = PollingTable(); table != nullptr && data_.size() >= 8) {
                return SetFeliCaTimeout(object, *table, feliCaCommand_, head_.p2, data_.first<8>(),
                                        data_.subspan(8));
            }
            // With no polling table, or data shorter than the 8-byte IDm, the command falls back
            // to the Basic time-out.
            return SetCommandTimeout(object, v, 2);
        case Timing::NoAnswer: {
            const std::int32_t old = object.replyTimeout;
            object.replyTimeout = kNoAnswerTimeout;
            return old;
        }
        case Timing::PortOwn:
            break;
    }
    // PortOwn leaves the port untouched, so the restore in Exchange writes back the same value.
    return object.replyTimeout;
}

std::uint32_t ReaderCommand::RunExchange() const {
    AcquiredPort port;
    if (!port.Held()) {
        return port.Result();
    }
    return Exchange(port);
}

std::uint32_t ReaderCommand::RunStatus() const {
    return Run([](const ReaderReply& reply, AcquiredPort&) { return reply.StatusAt3(); });
}

std::uint32_t ReaderCommand::RunConvention(std::uint8_t* out) const {
    // A null out still holds the port but sends nothing; Run returns kBadArgument.
    return Run([out](const ReaderReply& reply, AcquiredPort&) { return reply.Convention(out); },
               out != nullptr);
}

}  // namespace quoril
