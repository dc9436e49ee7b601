// ModemLines through the kernel's modem-control and error-counter ioctls of a real serial device.
#pragma once

#include "platform/serial/ModemLines.h"

#include <linux/serial.h>

namespace serial {

class KernelModemLines final : public ModemLines {
  public:
    explicit KernelModemLines(int fd);

    bool SetDtr(bool on) override;
    bool SetRts(bool on) override;
    bool SetBreak(bool on) override;
    std::uint32_t Status() override;
    std::uint32_t TakeLineErrors() override;

  private:
    bool SetBit(int bit, bool on);

    int fd_;
    serial_icounter_struct lastCounts_{};
    bool haveCounts_ = false;
};

}  // namespace serial
