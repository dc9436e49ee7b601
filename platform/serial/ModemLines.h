// The part of a serial port that is not bytes: DTR/RTS outputs, modem-status inputs and line errors.
// Pseudo-terminals have none of it, so the port reaches it through this interface and tests can put a
// scripted stand-in in its place while the bytes still travel over the real pseudo-terminal.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace serial {

class ModemLines {
  public:
    virtual ~ModemLines() = default;
    // False when the device refused; callers treat a refusal as harmless (a pty refuses every call).
    virtual bool SetDtr(bool on) = 0;
    virtual bool SetRts(bool on) = 0;
    virtual bool SetBreak(bool on) = 0;
    // ModemStatusBit set; 0 when the device has no status lines.
    virtual std::uint32_t Status() = 0;
    // LineErrorBit set of the errors seen since the previous call; cleared by the call.
    virtual std::uint32_t TakeLineErrors() = 0;
    // The termios control flags the port has just handed the driver. A pseudo-terminal keeps neither the
    // character size nor the parity switch of them, so a scripted stand-in keeps them for the test to read;
    // a real device holds them itself.
    virtual void ControlFlagsHanded(std::uint32_t /*cflag*/) {}
};

// Makes the ModemLines of a port that has just been opened (fd, device path).
using ModemLinesFactory = std::function<std::shared_ptr<ModemLines>(int fd, const std::string& path)>;

// The factory every Port::Open uses: the kernel's ioctl calls unless a test has installed its own.
std::shared_ptr<ModemLines> MakeModemLines(int fd, const std::string& path);

// Replaces the factory for its lifetime (tests only; not thread-safe against ports being opened meanwhile).
class ScopedModemLinesFactory {
  public:
    explicit ScopedModemLinesFactory(ModemLinesFactory factory);
    ~ScopedModemLinesFactory();
    ScopedModemLinesFactory(const ScopedModemLinesFactory&) = delete;
    ScopedModemLinesFactory& operator=(const ScopedModemLinesFactory&) = delete;

  private:
    ModemLinesFactory previous_;
};

}  // namespace serial
