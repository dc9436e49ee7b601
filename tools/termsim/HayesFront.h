// A Hayes-command modem in front of the terminal: answers the initialisation commands, the dial and the
// on-line command as scripted, drops back to command mode on "+++", and relays bytes once connected.
#pragma once

#include "SimOptions.h"
#include "SimTrace.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace termsim {

class HayesFront {
  public:
    using Sink = std::function<void(const std::string&)>;

    HayesFront(const SimOptions& options, Sink reply, SimTrace& trace);

    bool Online() const { return online_; }
    // True while the CR that ends a command line after its LF is still due (also after the line took the
    // modem on line): that byte goes to FeedCommand.
    bool LineEndDue() const { return lineEndOf_.has_value(); }
    // Command mode: one byte of a command line.
    void FeedCommand(char c);
    // On-line: true when the byte completed "+++" (the modem is back in command mode then; its "OK" follows
    // after the escape guard time, as with a real modem).
    bool FeedOnline(char c, bool betweenFrames);
    // One tick of the simulator: answers an escape whose guard time has passed.
    void OnTick();

  private:
    void Command(const std::string& line);
    void Answer(const std::string& stage, const std::string& text);

    const SimOptions& options_;
    Sink reply_;
    SimTrace& trace_;
    std::string line_;
    std::optional<std::string> lineEndOf_;  // the command whose LF came, its CR not yet
    bool online_ = false;
    int initCount_ = 0;
    int plusCount_ = 0;
    // When the "OK" of an escape is due: counted in time, not in ticks, so that ticks caught up after a stall
    // of the simulator do not shorten it.
    std::optional<std::chrono::steady_clock::time_point> escapeAnswerAt_;
};

}  // namespace termsim
