#include "platform/os/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/os/Clock.h"

namespace os {

namespace {

// Never waiting on what another user may have put at the path (a named pipe would hold the open until someone
// opened its other end), and locking nothing but a regular file.
constexpr int kOpenFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;

// The permissions of the lock of those who may write a file or folder of mode `guarded`: read and write for
// each class (owner, group, others) that may write it, nothing for the rest.
mode_t WritersLockMode(mode_t guarded) {
    return ((guarded & S_IWUSR) ? 0600 : 0) | ((guarded & S_IWGRP) ? 0060 : 0) |
           ((guarded & S_IWOTH) ? 0006 : 0);
}

// A write lock on the whole file, held by the open file description (not the process, so two objects of one
// process exclude each other, as flock does) and dropped when it closes.
bool SetWriteLock(int fd, bool wait) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    int r;
    do {
        r = fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl);
    } while (r != 0 && errno == EINTR);
    return r == 0;
}

void ClearWriteLock(int fd) {
    struct flock fl {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fcntl(fd, F_OFD_SETLK, &fl);
}

}  // namespace

FileLock::FileLock(std::string path, Sharing sharing) : path_(std::move(path)), sharing_(sharing) {}

FileLock::FileLock(std::string path, std::string guarded)
    : path_(std::move(path)), sharing_(Sharing::Writers), guarded_(std::move(guarded)) {}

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
    if (sharing_ == Sharing::Writers) {
        return OpenForWriters();
    }
    constexpr int kFlags = kOpenFlags;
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

bool FileLock::OpenForWriters() {
    struct stat guarded {};
    if (stat(guarded_.c_str(), &guarded) != 0 ||
        faccessat(AT_FDCWD, guarded_.c_str(), W_OK, AT_EACCESS) != 0) {
        return false;
    }
    const mode_t mode = WritersLockMode(guarded.st_mode);
    if (mode == 0) {
        return false;
    }
    bool made = false;
    // Open for writing only: the write lock needs no more, and a lock file that an administrator opened to
    // the team with "g+w" alone serves the team all the same.
    int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | kOpenFlags, mode);
    if (fd >= 0) {
        made = true;
        // Of the group of what it guards (a setgid folder gives it anyway), and exactly those permissions,
        // whatever the umask. Root makes it the guarded file's owner's too, so that owner can open it.
        [[maybe_unused]] const int owned =
            fchown(fd, geteuid() == 0 ? guarded.st_uid : static_cast<uid_t>(-1), guarded.st_gid);
        fchmod(fd, mode);
    } else if (errno == EEXIST) {
        fd = open(path_.c_str(), O_WRONLY | kOpenFlags);
    }
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok && (st.st_mode & 0777) != mode && st.st_uid == geteuid()) {
        // The guarded file's permissions changed since the lock was made: the lock follows them.
        ok = fchmod(fd, mode) == 0 && fstat(fd, &st) == 0;
    }
    // A lock that others who may not write could open (for reading, to hold a read lock) would let them hold
    // up the writers.
    ok = ok && (st.st_mode & 0777 & ~mode) == 0;
    if (!ok) {
        close(fd);
        if (made) {
            unlink(path_.c_str());
        }
        return false;
    }
    fd_ = fd;
    return true;
}

bool FileLock::Take(bool wait) {
    if (locked_) {
        return true;
    }
    if (!Open()) {
        return false;
    }
    if (sharing_ == Sharing::Writers) {
        locked_ = SetWriteLock(fd_, wait);
        return locked_;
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
        if (sharing_ == Sharing::Writers) {
            ClearWriteLock(fd_);
        } else {
            flock(fd_, LOCK_UN);
        }
        locked_ = false;
    }
}

}  // namespace os
