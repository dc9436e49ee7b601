#include "readerlib/ReaderCommand.h"

#include "readerlib/CommandTimeouts.h"

namespace quoril {

std::uint32_t ReaderCommand::Exchange(AcquiredPort& port) const {
    if (hasData_) {
        PutFrame(port.Port(), head_, data_, length_);
    } else {
        PutFrame(port.Port(), head_, length_);
    }
    if (timing_ == Timing::PortOwn) {
        return port.Exchange();
    }
    return port.Exchange(TimeoutFor(port));
}

std::int32_t ReaderCommand::TimeoutFor(const AcquiredPort& port) const {
    const std::uint16_t v = port.CardTimeout();
    switch (timing_) {
        case Timing::Card:
            return CardCommandTimeout(v);
        case Timing::TypeB:
            return TypeBTimeout(v, head_.p2);
        case Timing::AutoSearch:
            return AutoSearchTimeout(v, head_.p1, head_.p2, data_);
        case Timing::NoAnswer:
            return kNoAnswerTimeout;
        case Timing::Given:
            return givenMs_;
        case Timing::Basic:
        case Timing::PortOwn:
            break;
    }
    return kBasicTimeout;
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
    return Run([out](const ReaderReply& reply, AcquiredPort&) { return reply.Convention(out); },
               out != nullptr);
}

}  // namespace quoril
