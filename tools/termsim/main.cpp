// Terminal simulator: a pseudo-terminal that behaves as an alarm transmitter terminal on the link (optionally
// behind a Hayes modem). The program opens the slave side through the symlink given with --link.
#include "HayesFront.h"
#include "SimFrame.h"
#include "SimOptions.h"
#include "SimTrace.h"
#include "TerminalSim.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// Set by the signal handler and tested at each turn of the main loop, which then removes the link
// and closes both ends.
volatile std::sig_atomic_t stopRequested = 0;

void OnSignal(int) {
    stopRequested = 1;
}

// Writes until every byte is out; an interrupted or full write waits up to 100 ms for room and
// retries, any other error drops the rest.
void WriteAll(int fd, const std::uint8_t* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                pollfd out{fd, POLLOUT, 0};
                poll(&out, 1, 100);
                continue;
            }
            return;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}

// Two upper-case hex digits per byte, no separators: 0xFC 0x52 gives "FC52".
std::string HexText(const termsim::Bytes& frame) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (const std::uint8_t b : frame) {
        text += kDigits[b >> 4];
        text += kDigits[b & 0x0F];
    }
    return text;
}

}  // namespace

// Exits 2 on a bad option, 1 when the pty or the link cannot be made, 0 after a stop signal.
int main(int argc, char** argv) {
    termsim::SimOptions options;
    std::string error;
    if (!termsim::ParseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "termsim: %s\n%s", error.c_str(), termsim::UsageText());
        return 2;
    }
    int master = -1;
    int slave = -1;
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        std::perror("termsim: openpty");
        return 1;
    }
    // Raw on our side of the line discipline too, until the program sets its own settings; our slave
    // handle stays open so the master never reads a hang-up between two sessions.
    termios tio{};
    tcgetattr(slave, &tio);
    cfmakeraw(&tio);
    tcsetattr(slave, TCSANOW, &tio);
    // A non-blocking master lets a read return at once and a full write fail with EAGAIN, which
    // WriteAll waits out.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

    std::error_code ec;
    // An old link at the path is removed first, since create_symlink fails on an existing one;
    // only the creation's error counts.
    std::filesystem::remove(options.link, ec);
    std::filesystem::create_symlink(name, options.link, ec);
    if (ec) {
        std::fprintf(stderr, "termsim: cannot link %s: %s\n", options.link.c_str(), ec.message().c_str());
        return 1;
    }
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);

    termsim::SimTrace trace(options.trace);
    // The frames file is written without echo to standard error.
    termsim::SimTrace frames(options.frames, false);
    const auto sendBytes = [master](const termsim::Bytes& b) { WriteAll(master, b.data(), b.size()); };
    termsim::TerminalSim terminal(options, sendBytes, trace);
    termsim::HayesFront modem(
        options,
        [master](const std::string& s) {
            WriteAll(master, reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
        },
        trace);
    termsim::FrameAssembler assembler;
    // Flushed at once so a reader on a pipe sees the line as soon as the link exists.
    std::printf("termsim ready on %s (%s)\n", options.link.c_str(), name);
    std::fflush(stdout);

    using Clock = std::chrono::steady_clock;
    const auto tick = std::chrono::milliseconds(options.tickMs);
    auto nextTick = Clock::now() + tick;
    while (!stopRequested) {
        // Poll only until the next tick is due; a late tick gives timeout 0.
        const auto wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(nextTick - Clock::now()).count();
        pollfd in{master, POLLIN, 0};
        const int ready = poll(&in, 1, wait > 0 ? static_cast<int>(wait) : 0);
        if (ready > 0 && (in.revents & POLLIN)) {
            std::uint8_t buf[512];
            const ssize_t n = read(master, buf, sizeof buf);
            for (ssize_t i = 0; i < n; ++i) {
                const auto c = static_cast<char>(buf[i]);
                // Behind a modem, bytes go to the command parser in command mode, and for a
                // command's trailing CR even after that command took the modem on line.
                if (options.modem && (!modem.Online() || modem.LineEndDue())) {
                    modem.FeedCommand(c);
                    continue;
                }
                // Hunting tells the modem whether the byte falls between frames; a completed "+++"
                // ends the session, so the terminal's exchange and any partial frame are both
                // dropped.
                if (options.modem && modem.FeedOnline(c, assembler.Hunting())) {
                    terminal.Reset();
                    assembler.Reset();
                    continue;
                }
                if (assembler.Feed(buf[i])) {
                    frames.Line(HexText(assembler.Frame()));
                    terminal.OnFrame(assembler.Frame());
                }
            }
        }
        // One tick per pass; adding to nextTick rather than to now keeps the rate, so after a
        // stall the missed ticks follow one per pass with no wait.
        if (Clock::now() >= nextTick) {
            nextTick += tick;
            terminal.OnTick();
            modem.OnTick();
        }
    }
    std::filesystem::remove(options.link, ec);
    close(slave);
    close(master);
    return 0;
}
