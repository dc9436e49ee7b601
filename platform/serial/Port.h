// One serial device opened exclusively: line settings, Windows-style time-outs on blocking reads and writes,
// purge, queue lengths, and the modem lines (through ModemLines, which tests may replace).
#pragma once

#include "platform/serial/LineSettings.h"
#include "platform/serial/ModemLines.h"
#include "platform/serial/ParityMarkDecoder.h"

#include <cstddef>
#include <memory>
#include <string>

namespace serial {

class Port {
  public:
    Port() = default;
    ~Port();
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;

    // The device of "COM<n>": $QUILMAR_COM_DIR/COM<n> when that variable is set, else /dev/COM<n> when it
    // exists (a udev link), else /dev/ttyS<n-1>.
    static std::string ComPath(int n);

    // Opens the device for reading and writing, refusing a device another program holds. Leaves the line
    // settings as the driver has them but switches the line discipline to raw bytes. False with LastError().
    bool Open(const std::string& path);
    bool OpenCom(int n) { return Open(ComPath(n)); }
    // False (with LastError) when the kernel reported an error closing; the port is closed either way.
    bool Close();
    bool IsOpen() const { return fd_ >= 0; }
    const std::string& Path() const { return path_; }
    // errno of the last call that failed.
    int LastError() const { return lastError_; }

    bool GetSettings(LineSettings& settings);
    // False when the driver refused (an unsupported data-bit count or rate).
    bool SetSettings(const LineSettings& settings);

    const Timeouts& GetTimeouts() const { return timeouts_; }
    void SetTimeouts(const Timeouts& timeouts) { timeouts_ = timeouts; }

    // Bytes read or written (possibly fewer than asked when a time-out ran out), -1 when the device failed.
    long Read(void* buffer, std::size_t count);
    long Write(const void* buffer, std::size_t count);

    bool Purge(bool receive, bool transmit);
    // Bytes waiting in the receive queue and still to go in the transmit queue; -1 on failure.
    int InQueue();
    int OutQueue();

    // Modem lines; a refusal (pseudo-terminals refuse them all) is reported but harmless.
    bool SetDtr(bool on);
    bool SetRts(bool on);
    bool SetBreak(bool on);
    std::uint32_t ModemStatus();
    std::uint32_t TakeLineErrors();

    int Fd() const { return fd_; }

  private:
    bool Fail();
    enum class WaitResult { Readable, TimedOut, HungUp };
    WaitResult WaitReadable(int timeoutMs);
    void ApplyControlLines(const LineSettings& settings);

    int fd_ = -1;
    std::string path_;
    // Set while the parity check is on: the kernel then marks bad bytes, and Read turns them into spaces.
    bool parityMarks_ = false;
    ParityMarkDecoder marks_;
    int lastError_ = 0;
    Timeouts timeouts_;
    std::shared_ptr<ModemLines> lines_;
    // What termios cannot hold, remembered so GetSettings gives back what SetSettings took.
    LineControl dtr_ = LineControl::On;
    LineControl rts_ = LineControl::On;
    bool dsrOutFlow_ = false;
};

}  // namespace serial
