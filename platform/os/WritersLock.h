// The lock that every writer of a shared file or folder takes, whichever user it runs as.
#pragma once

#include <optional>
#include <string>

#include "platform/os/FileLock.h"

namespace os {

// The writers' FileLock at `lockPath` of all who may write `guarded` (see FileLock), so that two users
// sharing a program folder exclude each other and one who may only read can never hold up the writers. Only
// where no writer can make that lock file (FileLock::NoLockFile: a file system of fixed modes, a folder that
// takes no new file) a lock of this user's own stands in: a file of the private runtime folder named after
// the lock file's folder (device and inode) and name, which excludes this user's programs on this machine. A
// lock file that is there but refused (another user's that this one may not open, one open to more than the
// writers) is no reason for a lock of one's own, since the other writers would not take it: the attempt
// fails.
class WritersLock {
  public:
    WritersLock(std::string lockPath, std::string guarded);

    // Tries the lock every `retryMs` for up to `timeoutMs`; true when it is held.
    bool Take(int timeoutMs, int retryMs);
    // After a failed Take: true when no lock could be had at all, neither the writers' nor this user's own
    // (no runtime folder); false when it was refused, or held by another for the whole time.
    bool NoneToHave() const { return noneToHave_; }
    // After a failed Take: true when the lock could be opened and another holder had it the whole time, so
    // that a later attempt may have it; false when it was refused or none could be had.
    bool HeldByAnother() const { return heldByAnother_; }

  private:
    std::string OwnLockPath() const;

    std::string lockPath_;
    FileLock shared_;
    std::optional<FileLock> own_;
    bool noneToHave_ = false;
    bool heldByAnother_ = false;
};

}  // namespace os
