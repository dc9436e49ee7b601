/*
 * Takes the writers' shared lock, and falls back to this user's own lock in the runtime folder
 * only when no lock file can be made; Take notes why it failed.
 */
#include "platform/os/WritersLock.h"

#include <sys/stat.h>

#include <utility>

#include "platform/os/Clock.h"
#include "platform/os/RuntimeFolder.h"

namespace os {

WritersLock::WritersLock(std::string lockPath, std::string guarded)
    : lockPath_(std::move(lockPath)), shared_(lockPath_, std::move(guarded)) {}

std::string WritersLock::OwnLockPath() const {
    const std::size_t slash = lockPath_.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : lockPath_.substr(0, slash);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return {};
    }
    // The folder's device and inode name the lock, so two paths to one folder share it: device
    // 2049, inode 131 and "db.lock" give "lock.2049.131.db.lock" plus ".lock".
    return RuntimePath("lock." + std::to_string(st.st_dev) + "." + std::to_string(st.st_ino) + "." +
                           lockPath_.substr(slash + 1),
                       ".lock");
}

bool WritersLock::Take(int timeoutMs, int retryMs) {
    noneToHave_ = false;
    heldByAnother_ = false;
    // Once the own lock stands in, later calls skip the shared one; a shared file that opened but
    // is held is waited on, never replaced.
    if (!own_ && !shared_.TryLock() && !shared_.IsOpen()) {
        if (!shared_.NoLockFile()) {
            return false;
        }
        own_.emplace(OwnLockPath());
    }
    FileLock& lock = own_ ? *own_ : shared_;
    if (lock.IsLocked()) {
        return true;
    }
    const bool held =
        PollUntil(timeoutMs, retryMs, [&] { return lock.TryLock() || !lock.IsOpen(); }) && lock.IsLocked();
    noneToHave_ = !held && !lock.IsOpen() && own_.has_value();
    heldByAnother_ = !held && lock.IsOpen();
    return held;
}

}  // namespace os
