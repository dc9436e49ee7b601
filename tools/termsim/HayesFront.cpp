#include "HayesFront.h"

namespace termsim {

namespace {
// A modem answers its escape only after a guard time without data (one second at the real tick of 100 ms), so
// a frame of the terminal that was still on its way never reaches the program together with the "OK".
constexpr int kEscapeGuardTicks = 10;
}  // namespace

HayesFront::HayesFront(const SimOptions& options, Sink reply, SimTrace& trace)
    : options_(options), reply_(std::move(reply)), trace_(trace) {}

void HayesFront::Answer(const std::string& stage, const std::string& text) {
    if (options_.modemNoAnswer.count(stage)) {
        trace_.Line("X modem silent on " + stage);
        return;
    }
    reply_("\r\n" + text + "\r\n");
}

void HayesFront::FeedCommand(char c) {
    // The system ends its command lines with LF CR; any other line end is traced, so that a test sees it.
    if (lineEndOf_) {
        const std::string command = *lineEndOf_;
        lineEndOf_.reset();
        if (c == '\r') {
            return;
        }
        trace_.Line("X line end of " + command + ": LF alone");
    }
    if (c == '\n' && !line_.empty()) {
        lineEndOf_ = line_;
        const std::string line = line_;
        line_.clear();
        Command(line);
        return;
    }
    if (c == '\r' || c == '\n') {
        trace_.Line(line_.empty() ? std::string(c == '\r' ? "X stray CR" : "X stray LF")
                                  : "X line end of " + line_ + ": CR");
        if (!line_.empty()) {
            const std::string line = line_;
            line_.clear();
            Command(line);
        }
        return;
    }
    if (line_.size() < 512) {
        line_.push_back(c);
    }
}

void HayesFront::Command(const std::string& line) {
    trace_.Line("M " + line);
    if (line == "+++") {
        return;
    }
    if (line.rfind("ATZ", 0) == 0) {
        initCount_ = 0;
        Answer("ATZ", "OK");
    } else if (line.rfind("ATD", 0) == 0) {
        Answer("ATD", "OK");
    } else if (line.rfind("ATO", 0) == 0) {
        if (options_.modemNoCarrier) {
            Answer("ATO", "NO CARRIER");
            return;
        }
        if (!options_.modemNoAnswer.count("ATO")) {
            online_ = true;
            plusCount_ = 0;
        }
        Answer("ATO", "CONNECT 38400");
    } else if (line.rfind("AT", 0) == 0) {
        Answer(++initCount_ == 1 ? "INIT1" : "INIT2", "OK");
    } else {
        reply_("\r\nERROR\r\n");
    }
}

bool HayesFront::FeedOnline(char c, bool betweenFrames) {
    if (c != '+' || !betweenFrames) {
        plusCount_ = 0;
        return false;
    }
    if (++plusCount_ < 3) {
        return false;
    }
    plusCount_ = 0;
    online_ = false;
    trace_.Line("M +++");
    escapeAnswerAt_ =
        std::chrono::steady_clock::now() + kEscapeGuardTicks * std::chrono::milliseconds(options_.tickMs);
    return true;
}

void HayesFront::OnTick() {
    if (escapeAnswerAt_ && std::chrono::steady_clock::now() >= *escapeAnswerAt_) {
        escapeAnswerAt_.reset();
        reply_("\r\nOK\r\n");
    }
}

}  // namespace termsim
