/*
 * Starts a private Xvfb display and an openbox window manager on it, then runs xdotool and reads
 * window images against that display. The constructor starts the server first and starts the
 * manager only once a display number came back; any failure leaves problem_ set and stops there.
 * The destructor ends the manager before the server.
 */
#include "XSession.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

constexpr int kServerStartMs = 20000;
constexpr int kWmStartMs = 20000;

// Reads the display number the server writes on its -displayfd pipe once it accepts connections.
std::string ReadDisplayNumber(int fd, int ms) {
    // Reads one byte at a time until newline, end of file or the deadline, and returns whatever
    // digits arrived; an empty result means failure.
    std::string number;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) {
            continue;
        }
        char c = 0;
        const ssize_t n = ::read(fd, &c, 1);
        if (n <= 0 || c == '\n') {
            break;
        }
        number += c;
    }
    return number;
}

}  // namespace

XSession::XSession(const std::string& folder) {
    if (StartServer(folder)) {
        StartWindowManager(folder);
    }
}

XSession::~XSession() {
    // The manager is stopped first, while the display it is connected to still exists.
    wm_.reset();
    server_.reset();
}

bool XSession::StartServer(const std::string& folder) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        problem_ = "no pipe for the X server";
        return false;
    }
    ::fcntl(pipeFds[0], F_SETFD, FD_CLOEXEC);
    server_ = std::make_unique<Process>(
        std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0",
                                 "1280x1024x24", "-nolisten", "tcp", "-noreset"},
        std::vector<std::string>{}, folder + "/xvfb.log", pipeFds[1]);
    ::close(pipeFds[1]);
    // The parent's write end is already closed, so if Xvfb exits without writing, read returns end
    // of file instead of waiting out the timeout.
    const std::string number = server_->Started() ? ReadDisplayNumber(pipeFds[0], kServerStartMs) : "";
    ::close(pipeFds[0]);
    if (number.empty()) {
        problem_ = "Xvfb did not start (see " + folder + "/xvfb.log)";
        return false;
    }
    // A number read as "1" becomes the display ":1".
    display_ = ":" + number;
    return true;
}

bool XSession::StartWindowManager(const std::string& folder) {
    wm_ = std::make_unique<Process>(std::vector<std::string>{"openbox", "--sm-disable"},
                                    std::vector<std::string>{DisplayEnv()}, folder + "/wm.log");
    // The manager is up once it has named its check window on the root (_NET_SUPPORTING_WM_CHECK).
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWmStartMs);
    while (std::chrono::steady_clock::now() < until) {
        // Polls every 50 ms, up to kWmStartMs, until the root property names a window.
        const RunResult r = RunCommand({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, {DisplayEnv()});
        if (r.code == 0 && r.out.find("window id") != std::string::npos) {
            return true;
        }
        // If openbox has already exited, the wait ends early rather than running to the deadline.
        if (wm_->WaitExit(0)) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    problem_ = "the window manager did not start (see " + folder + "/wm.log)";
    return false;
}

RunResult XSession::Xdo(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCommand(argv, {DisplayEnv()});
}

bool XSession::Screenshot(const std::string& path, const std::string& window) const {
    std::string problem;
    const std::optional<WindowImage> image = Image(window, problem);
    // An empty window id reads the whole screen, and the dump is named "screen".
    return image && image->WriteXwd(path, window.empty() ? "screen" : window);
}

std::optional<WindowImage> XSession::Image(const std::string& window, std::string& problem) const {
    return WindowImage::Read(display_, window, problem);
}
