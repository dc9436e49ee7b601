/*
 * Simulates a card reader as a process. It opens a pseudo-terminal and, if asked, a USB socket
 * link, prints READY with the terminal path, then polls the terminal, stdin and the USB
 * connections in one loop. Terminal bytes are assembled into frames, while USB frames arrive
 * whole; each accepted frame is answered by the model unless a queued fault replaces the reply.
 * Replies are planned as timed chunks in outgoing_, which SendDue writes to the terminal or to a
 * USB connection according to each chunk's target. Control lines from stdin go to control_, and a
 * quit command or the end of stdin ends Run with 0.
 */
#include "tools/cardsim/CardSimulator.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/text/Text.h"

namespace cardsim {
namespace {

using std::chrono::milliseconds;

// A frame whose bytes pause this long (before scaling) is taken as cut short.
constexpr double kFrameGapMs = 100;

// Truncates the fraction, so 2.9 becomes 2 ms; callers apply the scale themselves.
milliseconds Scaled(double ms) {
    return milliseconds(static_cast<long>(ms));
}

// The flush makes each reply line visible at once when stdout is a pipe.
void Reply(const std::string& line) {
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
}

}  // namespace

CardSimulator::CardSimulator(const SimOptions& options)
    : options_(options),
      scale_(options.scale),
      control_(model_, faults_, journal_, scale_, usb_, options.usb, options.serial),
      assembler_(Scaled(std::max(kFrameGapMs * options.scale, 5.0))),
      log_(options.log) {}

// Returns 1 if the terminal or the USB link cannot be opened; otherwise it loops until ReadControl
// reports the end.
int CardSimulator::Run() {
    std::string error;
    if (!pty_.Open(options_.link, error)) {
        std::fprintf(stderr, "quilmar-cardsim: %s\n", error.c_str());
        return 1;
    }
    log_.Note("reader on " + pty_.SlavePath());
    if (!options_.usb.empty()) {
        if (!usb_.Plug(options_.usb, options_.serial, error)) {
            std::fprintf(stderr, "quilmar-cardsim: %s\n", error.c_str());
            return 1;
        }
        log_.Note("reader on USB " + options_.usb);
    }
    Reply("READY " + pty_.SlavePath());
    for (;;) {
        // The poll list is rebuilt on each pass: index 0 is the terminal, index 1 is stdin, and
        // USB descriptors follow from index 2, which is where Serve starts.
        std::vector<pollfd> fds = {{pty_.Fd(), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        usb_.AddPollFds(fds);
        const int n = poll(fds.data(), fds.size(), PollTimeout(Clock::now()));
        // A single timestamp serves every frame received in this pass.
        const auto now = Clock::now();
        if (n > 0) {
            usb_.Serve(fds, 2, [&](int connection, const Bytes& bytes) {
                const std::string verdict = CheckFrame(bytes);
                // A USB frame counts as accepted when its check verdict starts with ok, and its
                // reply is directed to that connection.
                Answer(ReceivedFrame{bytes, verdict.starts_with("ok"), verdict}, now, connection);
            });
        }
        if (n > 0 && (fds[0].revents & POLLIN)) {
            ReadFromLibrary(now);
        } else if (n > 0 && (fds[0].revents & POLLHUP)) {
            // Nobody holds the port: wait for the library without spinning.
            poll(nullptr, 0, 5);
        }
        // A frame cut short by the gap is counted as refused and logged, but never answered.
        if (const auto cut = assembler_.Expire(now)) {
            ++journal_.refused;
            log_.Frame("RX", cut->bytes, cut->verdict);
        }
        // A fresh clock reading lets chunks that fell due during this pass go out now.
        SendDue(Clock::now());
        if (n > 0 && (fds[1].revents & (POLLIN | POLLHUP)) && !ReadControl()) {
            return 0;
        }
    }
}

// With no partial frame (-1) and the next chunk due in 30 ms, the result is 30; with neither, it
// is 200; with a chunk past due, it is 0.
int CardSimulator::PollTimeout(Clock::time_point now) const {
    int timeout = assembler_.MsUntilExpiry(now);
    if (!outgoing_.empty()) {
        const auto left = std::chrono::duration_cast<milliseconds>(outgoing_.front().at - now).count();
        const int wait = static_cast<int>(std::max<long>(left, 0));
        timeout = timeout < 0 ? wait : std::min(timeout, wait);
    }
    return timeout < 0 ? 200 : timeout;
}

void CardSimulator::ReadFromLibrary(Clock::time_point now) {
    std::uint8_t buffer[4096];
    const long n = pty_.ReadSome(buffer, sizeof buffer);
    if (n <= 0) {
        // Pauses briefly on an empty or failed read so the loop does not spin.
        poll(nullptr, 0, 5);
        return;
    }
    // One read can complete several frames. Because Answer clears outgoing_, only the reply to the
    // last of them stays queued.
    for (const ReceivedFrame& frame : assembler_.Feed(buffer, static_cast<std::size_t>(n), now)) {
        Answer(frame, now, kPty);
    }
}

// Every frame is journalled, refused ones included. A queued status fault replaces the model's
// answer, and a chunk fault is taken only when the model gives a reply, so a command the model
// ignores leaves that fault queued for the next one.
void CardSimulator::Answer(const ReceivedFrame& frame, Clock::time_point now, int target) {
    log_.Frame("RX", frame.bytes, frame.verdict);
    journal_.frames.push_back(text::HexEncode(frame.bytes));
    if (!outgoing_.empty()) {
        // A new command while an answer is still on its way: the reader drops the old one.
        log_.Note("late answer dropped");
        outgoing_.clear();
    }
    if (!frame.ok) {
        ++journal_.refused;
        return;
    }
    std::optional<Bytes> reply;
    std::optional<Fault> fault;
    if (const auto status = faults_.PopStatus()) {
        reply = model_.StatusReply(static_cast<std::uint8_t>(status->a));
    } else {
        reply = model_.Answer(frame.bytes);
        if (reply) {
            fault = faults_.Pop();
        }
    }
    if (!reply) {
        log_.Note("no answer");
        return;
    }
    auto at = now;
    // Delays add up: chunks with delays 0 and 50 go out at now and at now plus 50 ms. A plan with
    // no chunks means no answer is sent.
    for (Chunk& chunk : PlanReply(*reply, fault, scale_)) {
        at += Scaled(chunk.delayMs);
        outgoing_.push_back({at, std::move(chunk.bytes), target});
    }
    if (outgoing_.empty()) {
        log_.Note("answer withheld (silence)");
    }
}

void CardSimulator::SendDue(Clock::time_point now) {
    // Sends from the front only and stops at the first chunk that is not yet due.
    while (!outgoing_.empty() && outgoing_.front().at <= now) {
        // The bytes and target are taken out before pop_front destroys the entry.
        const Bytes bytes = std::move(outgoing_.front().bytes);
        const int target = outgoing_.front().target;
        outgoing_.pop_front();
        log_.Frame("TX", bytes, "");
        if (target == kPty) {
            pty_.WriteAll(bytes.data(), bytes.size());
        } else {
            usb_.Deliver(target, bytes);
        }
    }
}

bool CardSimulator::ReadControl() {
    char buffer[1024];
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
        return false;
    }
    // Partial lines are kept across calls: reading a\nb handles a, and b waits for its newline.
    controlLine_.append(buffer, static_cast<std::size_t>(n));
    for (std::size_t end; (end = controlLine_.find('\n')) != std::string::npos;) {
        const std::string line(text::Trim(controlLine_.substr(0, end)));
        controlLine_.erase(0, end + 1);
        if (line.empty()) {
            continue;
        }
        bool quit = false;
        Reply(control_.Handle(line, quit));
        // Lines after a quit that arrived in the same read are not handled.
        if (quit) {
            return false;
        }
    }
    return true;
}

}  // namespace cardsim
