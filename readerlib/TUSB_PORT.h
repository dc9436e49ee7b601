// A reader on USB, addressed by its 32-bit serial number (0 = closed). Its transport goes through the USB
// reader access library, which this build does not carry yet: such a port is never opened.
#pragma once

#include <cstdint>

#include "readerlib/TPORT_BASE.h"

namespace quoril {

class TUSB_PORT final : public TPORT_BASE {
  public:
    TUSB_PORT() { Reset(); }

    bool IsOpen() const override { return serial != 0; }
    std::uint32_t Close() override;
    std::uint32_t SendFrame() override;
    std::uint32_t ReceiveReply(bool noWait, bool& done) override;

    std::uint32_t serial = 0;
};

}  // namespace quoril
