// An advisory lock on a file (flock). The kernel drops it when its owner ends, however it ends, so a crashed
// process never leaves it behind. Two FileLock objects on one path exclude each other, in one process or in
// two.
#pragma once

#include <string>

namespace os {

class FileLock {
  public:
    // Who takes the lock: this user's processes only (a lock in the private runtime folder), or the programs
    // of every user who works in a shared folder (the file is then created readable by all and opened
    // read-only, which is all flock needs).
    enum class Users { Owner, All };

    // Names the lock file; nothing is opened or locked yet. The file is created (owner-only, unless `users`
    // is All) when first locked and is left in place afterwards: removing it would let two processes lock two
    // different files.
    explicit FileLock(std::string path, Users users = Users::Owner);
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
    const std::string& Path() const { return path_; }

  private:
    bool Open();
    bool Take(bool wait);

    std::string path_;
    Users users_;
    int fd_ = -1;
    bool locked_ = false;
};

}  // namespace os
