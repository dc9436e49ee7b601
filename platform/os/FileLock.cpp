#include "platform/os/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/os/Clock.h"

namespace os {

FileLock::FileLock(std::string path, Users users) : path_(std::move(path)), users_(users) {}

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
    fd_ = users_ == Users::Owner ? open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)
                                 : open(path_.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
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
