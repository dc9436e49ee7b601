// An advisory lock on a file (flock). The kernel drops it when its owner ends, however it ends, so a crashed
// process never leaves it behind. Two FileLock objects on one path exclude each other, in one process or in
// two.
#pragma once

#include <string>

namespace os {

class FileLock {
  public:
    // The lock of this user's processes. Names the lock file; nothing is opened or locked yet. The file is
    // created owner-only when first locked and is left in place afterwards: removing it would let two
    // processes lock two different files. Only a regular file is taken for the lock file: anything else at
    // the path (a named pipe, a folder) makes every attempt fail at once, as a lock file that cannot be
    // opened does.
    explicit FileLock(std::string path);
    // The lock of everyone who may write `guarded` (a file, or a folder), whichever user they are: the lock
    // file's read and write permissions are exactly those that `guarded` gives to write it, less each class
    // whose read or write bit the umask takes away (never open to more than a new file of this user's,
    // whatever mode another member gave `guarded`), and the lock is a write lock, which needs the file open
    // for writing, so a user who may only read `guarded` can neither open the lock nor hold it. The file is
    // made by the first user who may write `guarded`, in the group of `guarded`. An ACL naming other users,
    // which a folder's default ACL gives a new file, is taken off it. The lock file is opened through
    // OpenInPlace (no link followed at its name, none of another user's on the way) and must be a regular,
    // empty file of one name: anything else there (a file of the team linked at the name, one with content)
    // is refused, and only such a file of this user's is ever mended. Opening fails (IsOpen() false after a
    // failed TryLock) when this user may not write `guarded`, when the folder cannot hold the file with those
    // permissions (a file system of fixed modes), or when the file is there but this user may not open it, is
    // not a lock file, or is open to more than those writers (by its mode or its ACL) and is not this user's
    // to mend.
    FileLock(std::string path, std::string guarded);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Takes the lock if it is free; true when this object holds it (also when it already did).
    bool TryLock() { return Take(false); }
    // Waits up to `timeoutMs` (-1: as long as it takes) for the lock; true when this object holds it.
    bool Lock(int timeoutMs);
    void Unlock();
    bool IsLocked() const { return locked_; }
    // True once the lock file is open: a failed TryLock then means another holder has it.
    bool IsOpen() const { return fd_ >= 0; }
    // After a failed attempt of a writers' lock: true when no writer can make the lock file at its path (a
    // file system of fixed modes, a folder that takes no new file), false when the file was refused (one
    // this user may not open, or open to more than the writers) or this user may not write what it guards.
    bool NoLockFile() const { return noLockFile_; }
    const std::string& Path() const { return path_; }

  private:
    bool Open();
    bool Take(bool wait);

    bool OpenForWriters();

    std::string path_;
    std::string guarded_;
    bool forWriters_ = false;  // the second constructor's lock
    int fd_ = -1;
    bool locked_ = false;
    bool noLockFile_ = false;
};

}  // namespace os
