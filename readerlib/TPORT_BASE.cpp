/*
 * Returns a port to idle: flags down, default time-out, empty counts.
 */
#include "readerlib/TPORT_BASE.h"

namespace quoril {

void TPORT_BASE::Reset() {
    busy = false;
    running = false;
    replyTimeout = kDefaultReplyTimeout;
    ClearCounts();
    fixedTimeout = 0;
}

}  // namespace quoril
