// A counting semaphore that processes share by name (POSIX sem_open). The kernel object is owner-only and its
// name private to this user (KernelObjectName); it stays until Remove, whoever opened it.
#pragma once

#include <semaphore.h>

#include <string>
#include <string_view>

namespace os {

class NamedSemaphore {
  public:
    // Opens the semaphore `name`, creating it with `initialCount` when it does not exist yet.
    NamedSemaphore(std::string_view name, unsigned initialCount);
    ~NamedSemaphore();
    NamedSemaphore(const NamedSemaphore&) = delete;
    NamedSemaphore& operator=(const NamedSemaphore&) = delete;

    bool IsOpen() const { return sem_ != SEM_FAILED; }
    // True when this object created the semaphore (it did not exist before).
    bool Created() const { return created_; }

    // Takes one count, waiting up to `timeoutMs` (-1: as long as it takes); false on time-out.
    bool Wait(int timeoutMs = -1);
    bool TryWait() { return Wait(0); }
    bool Post();

    // Removes the name; objects still open keep working, the next open creates a fresh semaphore.
    static bool Remove(std::string_view name);

  private:
    sem_t* sem_ = SEM_FAILED;
    bool created_ = false;
};

}  // namespace os
