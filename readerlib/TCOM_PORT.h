// A reader on a serial port (COM1 to COM4), reached through the platform's serial layer.
#pragma once

#include <cstdint>

#include "platform/serial/Port.h"
#include "readerlib/TPORT_BASE.h"

namespace quoril {

// Line settings as the exports take them: the system's parity codes (0 none, 1 odd, 2 even, 3 mark, 4 space),
// stop-bits codes (0 one, 1 one and a half, 2 two) and flow types (0 none, 1 XON/XOFF, 2 CTS, 3 DSR).
struct ComLineRequest {
    std::uint32_t baud = 9600;
    std::uint32_t byteSize = 8;
    std::uint32_t stopBits = 0;
    std::uint32_t parity = 2;
    std::uint32_t flowType = 0;
};

class TCOM_PORT final : public TPORT_BASE {
  public:
    explicit TCOM_PORT(int number = 0) : number_(number) { Reset(); }

    void SetNumber(int number) { number_ = number; }
    bool IsOpen() const override { return line_.IsOpen(); }
    // The descriptor stands where the system's handle stood (RwIF_UsbGetSerial).
    int Handle() const { return line_.Fd(); }

    std::uint32_t OpenComPort(const ComLineRequest& request);
    std::uint32_t Close() override;
    std::uint32_t SendFrame() override;
    std::uint32_t ReceiveReply(bool noWait, bool& done) override;

    // Line speed change with the waits the reader needs; kSpeedSetFailed / kCloseFailed on failure.
    std::uint32_t ChangeBaud(std::uint32_t baud);
    std::uint32_t ModemStatus() { return line_.ModemStatus(); }
    void Escape(std::uint32_t function);

  private:
    // Reads exactly `count` bytes at the end of what was received so far. `waitFirst`: wait for the first
    // byte until the reply deadline; otherwise the bytes must follow at once.
    std::uint32_t ReceiveCom(std::uint32_t count, bool waitFirst);
    std::uint32_t TakeLineError();

    int number_;
    serial::Port line_;
};

}  // namespace quoril
