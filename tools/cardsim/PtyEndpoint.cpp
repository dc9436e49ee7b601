/*
 * Owns the master side of a pseudo-terminal. Open creates it, plus an optional symbolic link to
 * its slave. ReadSome and WriteAll move bytes through the non-blocking master, and the destructor
 * removes the link and closes the master.
 */
#include "tools/cardsim/PtyEndpoint.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace cardsim {

PtyEndpoint::~PtyEndpoint() {
    if (!link_.empty()) {
        unlink(link_.c_str());
    }
    if (fd_ >= 0) {
        close(fd_);
    }
}

bool PtyEndpoint::Open(const std::string& link, std::string& error) {
    fd_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // grantpt and unlockpt must both succeed before anyone can open the slave.
    if (fd_ < 0 || grantpt(fd_) != 0 || unlockpt(fd_) != 0) {
        error = std::string("pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    char name[128] = {};
    if (ptsname_r(fd_, name, sizeof name) != 0) {
        error = std::string("ptsname: ") + std::strerror(errno);
        return false;
    }
    slavePath_ = name;
    // Raw bytes from the start, so that nothing typed before the library opens the port is echoed or edited.
    termios tio{};
    if (tcgetattr(fd_, &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(fd_, TCSANOW, &tio);
    }
    if (!link.empty()) {
        // An old link of this name is removed first, since symlink fails when the name already
        // exists.
        unlink(link.c_str());
        if (symlink(slavePath_.c_str(), link.c_str()) != 0) {
            error = "link " + link + ": " + std::strerror(errno);
            return false;
        }
        link_ = link;
    }
    return true;
}

long PtyEndpoint::ReadSome(std::uint8_t* buffer, std::size_t count) {
    const ssize_t n = read(fd_, buffer, count);
    // EIO: the slave is not open at the moment; it is only a pause.
    return n > 0 ? static_cast<long>(n) : 0;
}

bool PtyEndpoint::WriteAll(const std::uint8_t* bytes, std::size_t count) {
    std::size_t put = 0;
    while (put < count) {
        const ssize_t n = write(fd_, bytes + put, count - put);
        if (n > 0) {
            put += static_cast<std::size_t>(n);
            continue;
        }
        // EAGAIN, EINTR or a zero-byte write waits up to 100 ms for room, then the write is tried
        // again; any other error ends it with false.
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        }
        pollfd p{fd_, POLLOUT, 0};
        poll(&p, 1, 100);
    }
    return true;
}

}  // namespace cardsim
