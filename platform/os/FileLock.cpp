#include "platform/os/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/os/Clock.h"

namespace os {

FileLock::FileLock(std::string path, Sharing sharing) : path_(std::move(path)), sharing_(sharing) {}

FileLock::~FileLock() {
    Unlock();
    if (fd_ >= 0) {
        close(fd_);
    }
}

bool FileLock::Open() {
    if (fd_ >= 0) {
        return true;
    }
    if (path_.empty()) {
        return false;
    }
    // Never waiting on what another user may have put at the path (a named pipe would hold the open until
    // someone opened its other end), and locking nothing but a regular file.
    constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    int fd = -1;
    if (sharing_ == Sharing::Owner) {
        fd = open(path_.c_str(), O_RDWR | O_CREAT | kFlags, 0600);
    } else {
        fd = open(path_.c_str(), O_RDONLY | O_CREAT | O_EXCL | kFlags, 0644);
        if (fd >= 0) {
            fchmod(fd, 0644);  // the umask would keep other users out
        } else if (errno == EEXIST) {
            fd = open(path_.c_str(), O_RDONLY | kFlags);
        }
    }
    struct stat st {};
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        close(fd);
        fd = -1;
    }
    fd_ = fd;
    return fd_ >= 0;
}

bool FileLock::Take(bool wait) {
    if (locked_) {
        return true;
    }
    if (!Open()) {
        return false;
    }
    int r;
    do {
        r = flock(fd_, wait ? LOCK_EX : LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    locked_ = r == 0;
    return locked_;
}

bool FileLock::Lock(int timeoutMs) {
    if (timeoutMs < 0) {
        return Take(true);
    }
    // flock has no time-out: try at short intervals until the deadline.
    return Open() && PollUntil(timeoutMs, 5, [this] { return TryLock(); });
}

void FileLock::Unlock() {
    if (locked_) {
        flock(fd_, LOCK_UN);
        locked_ = false;
    }
}

}  // namespace os
