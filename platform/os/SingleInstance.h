// "Only one instance of the program runs": a FileLock in the runtime folder, held for the life of the
// process. A crashed instance leaves nothing behind (the kernel drops the lock); a second start can reach the
// first through a FrontRequestListener.
#pragma once

#include <string>
#include <string_view>

#include "platform/os/FileLock.h"

namespace os {

class SingleInstance {
  public:
    // `name` names the lock (for example "hPrevKR7720RmtPc"); nothing is taken yet.
    explicit SingleInstance(std::string_view name);

    // True when this process is the only instance: the lock is now held until this object goes or the process
    // ends. False when another instance holds it (or no runtime folder can be had).
    bool TryAcquire() { return lock_.TryLock(); }
    // The same, telling a lock held by another instance apart from one that cannot be had at all (no safe
    // runtime folder, a lock file that cannot be opened).
    enum class Outcome { Acquired, HeldByAnother, Unavailable };
    Outcome Acquire() {
        if (lock_.TryLock()) {
            return Outcome::Acquired;
        }
        return lock_.IsOpen() ? Outcome::HeldByAnother : Outcome::Unavailable;
    }
    // The lock file's path (empty when there is no runtime folder).
    const std::string& LockPath() const { return lock_.Path(); }
    bool IsAcquired() const { return lock_.IsLocked(); }
    void Release() { lock_.Unlock(); }

  private:
    FileLock lock_;
};

}  // namespace os
