// A reader on USB, addressed by its 32-bit serial number (0 = closed). Its frames go through the USB reader
// access library: each send cancels and clears the reader's read, writes the frame and starts a read; the
// reply is collected by polling every 5 ms.
#pragma once

#include <cstdint>

#include "readerlib/TPORT_BASE.h"

namespace quoril {

class UsbEntryTable;

class TUSB_PORT final : public TPORT_BASE {
  public:
    TUSB_PORT() { Reset(); }

    // The USB library binding every send and receive goes through.
    void Bind(const UsbEntryTable* usb) { usb_ = usb; }

    bool IsOpen() const override { return serial != 0; }
    std::uint32_t Close() override;
    std::uint32_t SendFrame() override;
    std::uint32_t ReceiveReply(bool noWait, bool& done) override;

    std::uint32_t serial = 0;

  private:
    const UsbEntryTable* usb_ = nullptr;
};

}  // namespace quoril
