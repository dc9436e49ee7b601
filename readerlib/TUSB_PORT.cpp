#include "readerlib/TUSB_PORT.h"

#include "readerlib/ResultCodes.h"

namespace quoril {

std::uint32_t TUSB_PORT::Close() {
    if (!IsOpen()) {
        return kNotOpen;
    }
    running = false;
    serial = 0;
    ClearCounts();
    return kOk;
}

std::uint32_t TUSB_PORT::SendFrame() {
    receivedCount = 0;
    return kOk;
}

std::uint32_t TUSB_PORT::ReceiveReply(bool, bool& done) {
    done = false;
    return kReplyTimeout;
}

}  // namespace quoril
