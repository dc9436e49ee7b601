/*
 * Lets a second launch ask the running instance to come to the front over a Unix socket in the
 * runtime folder. RequestFront connects, sends "front\n" and waits, within its timeout, for
 * "ok\n". The listener binds the socket with mode 0600 and answers only peers of this effective
 * uid, calling onRequest for each well-formed request. Listen must come before Poll does anything.
 * StartThread runs Poll(-1) on a thread until Stop writes to the eventfd, and the destructor
 * stops, closes and unlinks.
 */
#include "platform/os/FrontRequestListener.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/os/Clock.h"
#include "platform/os/RuntimeFolder.h"

namespace os {

namespace {

constexpr char kRequest[] = "front\n";
constexpr char kAnswer[] = "ok\n";
constexpr int kClientReadMs = 500;  // a client that connects and says nothing is dropped after this long

std::string SocketPath(std::string_view appTitle) {
    return RuntimePath(appTitle, ".sock");
}

bool MakeAddress(const std::string& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    // sun_path must also hold the terminating NUL, so a path that fills it exactly is refused
    // rather than cut short.
    if (path.empty() || path.size() >= sizeof addr.sun_path) {
        return false;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Waits up to `timeoutMs` for `fd` to become readable; true when it did.
bool WaitReadable(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    int r;
    do {
        r = poll(&p, 1, timeoutMs);
    } while (r < 0 && errno == EINTR);
    return r > 0;
}

// Reads what arrives within `timeoutMs`, up to `max` bytes or a line end.
std::string ReadLine(int fd, std::size_t max, int timeoutMs) {
    std::string text;
    // One deadline covers every read, so each wait gets only what is left of timeoutMs and a
    // client sending a byte at a time cannot stretch it.
    const std::uint32_t start = TickCount();
    while (text.size() < max && (text.empty() || text.back() != '\n')) {
        const int left = timeoutMs - static_cast<int>(TicksElapsed(start, TickCount()));
        if (left <= 0 || !WaitReadable(fd, left)) {
            break;
        }
        char c;
        // One byte at a time, so nothing after the line end is taken from the socket.
        const ssize_t n = recv(fd, &c, 1, 0);
        if (n <= 0) {
            break;
        }
        text += c;
    }
    return text;
}

bool SendAll(int fd, std::string_view text) {
    // A single send; anything short of the whole text counts as failure.
    return send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
}

}  // namespace

bool RequestFront(std::string_view appTitle, int timeoutMs) {
    sockaddr_un addr{};
    if (!MakeAddress(SocketPath(appTitle), addr)) {
        return false;
    }
    const std::uint32_t start = TickCount();
    // Recomputed on each call, so the connect retries and the wait for the answer share one
    // timeoutMs.
    auto left = [&] { return timeoutMs - static_cast<int>(TicksElapsed(start, TickCount())); };
    for (;;) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            return false;
        }
        if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
            const bool answered = SendAll(fd, kRequest) && ReadLine(fd, 16, left()) == kAnswer;
            close(fd);
            return answered;
        }
        const int err = errno;
        close(fd);
        // Nobody listens (yet): the running instance may be between taking its lock and listening.
        if ((err != ENOENT && err != ECONNREFUSED) || left() <= 0) {
            return false;
        }
        // Retries every 20 ms until the time is spent; with timeoutMs 1000 that is at most about
        // 50 attempts.
        usleep(20000);
    }
}

FrontRequestListener::FrontRequestListener(std::string_view appTitle, std::function<void()> onRequest)
    : path_(SocketPath(appTitle)), onRequest_(std::move(onRequest)) {}

FrontRequestListener::~FrontRequestListener() {
    Stop();
    // Unlinks only when this object bound the socket, so a listener that never listened leaves
    // another instance's socket alone.
    if (listenFd_ >= 0) {
        close(listenFd_);
        unlink(path_.c_str());
    }
    if (wakeFd_ >= 0) {
        close(wakeFd_);
    }
}

bool FrontRequestListener::Listen() {
    if (listenFd_ >= 0) {
        return true;
    }
    sockaddr_un addr{};
    if (!MakeAddress(path_, addr)) {
        return false;
    }
    // Non-blocking, so the accept loop in Poll ends on EAGAIN once the queue is empty instead of
    // blocking.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return false;
    }
    unlink(path_.c_str());  // left by an instance that crashed; we hold the lock, so it is nobody's now
    if (bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
        chmod(path_.c_str(), 0600) != 0 || listen(fd, 8) != 0) {
        close(fd);
        return false;
    }
    listenFd_ = fd;
    return true;
}

bool FrontRequestListener::Answer(int clientFd) {
    ucred peer{};
    socklen_t len = sizeof peer;
    // SO_PEERCRED gives the connecting process's uid; a client of any other user is dropped before
    // anything is read.
    if (getsockopt(clientFd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || peer.uid != geteuid()) {
        return false;
    }
    if (ReadLine(clientFd, 16, kClientReadMs) != kRequest) {
        return false;
    }
    if (onRequest_) {
        onRequest_();
    }
    // Sent only after onRequest returns, so the requester's timeout covers the callback.
    SendAll(clientFd, kAnswer);
    return true;
}

int FrontRequestListener::Poll(int timeoutMs) {
    if (listenFd_ < 0) {
        return 0;
    }
    int answered = 0;
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    int r;
    do {
        // wakeFd_ is -1 when Poll is driven directly without StartThread; then only the listening
        // socket is watched.
        r = poll(fds, wakeFd_ >= 0 ? 2 : 1, timeoutMs);
    } while (r < 0 && errno == EINTR);
    // A timeout or a wake through the eventfd alone answers nothing.
    if (r <= 0 || !(fds[0].revents & POLLIN)) {
        return 0;
    }
    for (;;) {
        // Takes every pending connection in turn, each answered in series and given up to
        // kClientReadMs to speak.
        const int client = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;  // EAGAIN: no more waiting
        }
        if (Answer(client)) {
            ++answered;
        }
        close(client);
    }
    return answered;
}

bool FrontRequestListener::StartThread() {
    if (thread_.joinable()) {
        return true;
    }
    if (!Listen()) {
        return false;
    }
    if (wakeFd_ < 0) {
        wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wakeFd_ < 0) {
            return false;
        }
    }
    // Reset so that a Stop followed by StartThread runs the loop again.
    stopping_ = false;
    try {
        thread_ = std::thread([this] {
            while (!stopping_) {
                Poll(-1);
            }
        });
    } catch (const std::system_error&) {
        return false;  // no thread to be had: requests stay unanswered, nothing is thrown through the caller
    }
    return true;
}

void FrontRequestListener::Stop() {
    if (!thread_.joinable()) {
        return;
    }
    stopping_ = true;
    const std::uint64_t one = 1;
    // Makes the blocked Poll(-1) return, after which the loop sees stopping_ and ends.
    [[maybe_unused]] const ssize_t n = write(wakeFd_, &one, sizeof one);
    thread_.join();
    std::uint64_t drained;
    // Empties the eventfd counter so that the next thread's poll does not wake at once.
    [[maybe_unused]] const ssize_t m = read(wakeFd_, &drained, sizeof drained);
}

}  // namespace os
