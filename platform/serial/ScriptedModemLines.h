// A stand-in for the modem lines of a pseudo-terminal in tests: the status inputs are set by the test, every
// change of an output line is recorded with its time (so a DTR pulse can be measured), a line error can be
// injected for the next TakeLineErrors, and the character size and parity that the pty drops are kept as the
// port handed them. Install it with ScopedModemLinesFactory; the port and the test share the one object.
#pragma once

#include "platform/serial/ModemLines.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <vector>

namespace serial {

class ScriptedModemLines final : public ModemLines {
  public:
    enum class Line { Dtr, Rts, Break };
    struct Change {
        Line line;
        bool on;
        std::chrono::steady_clock::time_point at;
    };

    bool SetDtr(bool on) override { return Record(Line::Dtr, on); }
    bool SetRts(bool on) override { return Record(Line::Rts, on); }
    bool SetBreak(bool on) override { return Record(Line::Break, on); }
    std::uint32_t Status() override;
    std::uint32_t TakeLineErrors() override;
    void ControlFlagsHanded(std::uint32_t cflag) override;

    void SetStatus(std::uint32_t modemStatusBits);
    void InjectLineErrors(std::uint32_t lineErrorBits);
    // Makes every output call report a refusal, as a pseudo-terminal does.
    void RefuseOutputs(bool refuse);

    std::vector<Change> Changes() const;
    // The current state of an output line (false until it was set on).
    bool IsOn(Line line) const;
    // The length of the most recent completed off-then-on (or on-then-off) pulse of a line, or -1.
    std::chrono::milliseconds LastPulse(Line line, bool pulseLevel) const;
    // The control flags of the last line settings the port handed the driver; nothing before the first.
    std::optional<std::uint32_t> HandedControlFlags() const;

  private:
    bool Record(Line line, bool on);

    mutable std::mutex mutex_;
    std::uint32_t status_ = 0;
    std::uint32_t errors_ = 0;
    bool refuse_ = false;
    std::vector<Change> changes_;
    std::optional<std::uint32_t> handedFlags_;
};

}  // namespace serial
