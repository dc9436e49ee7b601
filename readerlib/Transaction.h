// One exchange with the reader (SendReceive) and the request loop around it (Transact): a reader that reports
// status 0x80-0x83 gets the same frame once more, and a reply spoiled on the line is asked for once more with
// the resend request.
#pragma once

#include <cstdint>

namespace quoril {

enum SendFlags : std::uint32_t {
    kNoReplyWait = 1,  // do not wait for a reply: a missing one is not a failure
    kAddCheckByte = 4,
};

std::uint32_t SendReceive(std::uint32_t port, std::uint32_t flags);
std::uint32_t Transact(std::uint32_t port);

}  // namespace quoril
