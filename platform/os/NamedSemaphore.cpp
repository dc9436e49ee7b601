/*
 * Wraps a POSIX named semaphore under a per-user kernel name: the constructor creates or opens it,
 * Wait takes one count with or without a deadline, Post gives one back, and Remove unlinks the
 * name while open handles keep working.
 */
#include "platform/os/NamedSemaphore.h"

#include <fcntl.h>

#include <cerrno>
#include <ctime>

#include "platform/os/RuntimeFolder.h"

namespace os {

NamedSemaphore::NamedSemaphore(std::string_view name, unsigned initialCount) {
    const std::string kernelName = KernelObjectName(name);
    // Create it, or open the one that exists; retried in case another process removes it in between.
    for (int attempt = 0; attempt < 3 && sem_ == SEM_FAILED; ++attempt) {
        // O_EXCL makes creation exclusive, so created_ is set only in the process whose call made
        // the object, and initialCount applies only then.
        sem_ = sem_open(kernelName.c_str(), O_CREAT | O_EXCL, 0600, initialCount);
        if (sem_ != SEM_FAILED) {
            created_ = true;
        } else if (errno == EEXIST) {
            // If this open fails because the name vanished in between, sem_ stays SEM_FAILED and
            // the loop tries to create it afresh.
            sem_ = sem_open(kernelName.c_str(), 0);
        } else {
            break;
        }
    }
}

NamedSemaphore::~NamedSemaphore() {
    if (sem_ != SEM_FAILED) {
        sem_close(sem_);
    }
}

bool NamedSemaphore::Wait(int timeoutMs) {
    if (sem_ == SEM_FAILED) {
        return false;
    }
    int r;
    if (timeoutMs < 0) {
        do {
            r = sem_wait(sem_);
        } while (r != 0 && errno == EINTR);
        return r == 0;
    }
    if (timeoutMs == 0) {
        do {
            r = sem_trywait(sem_);
        } while (r != 0 && errno == EINTR);
        return r == 0;
    }
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);  // immune to changes of the wall clock
    deadline.tv_sec += timeoutMs / 1000;
    deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
    // Example: 1500 ms added to a reading at 0.6 s gives tv_nsec 1.1e9, which carries into one
    // more second and 0.1 s.
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    do {
        r = sem_clockwait(sem_, CLOCK_MONOTONIC, &deadline);
    } while (r != 0 && errno == EINTR);
    return r == 0;
}

bool NamedSemaphore::Post() {
    return sem_ != SEM_FAILED && sem_post(sem_) == 0;
}

bool NamedSemaphore::Remove(std::string_view name) {
    return sem_unlink(KernelObjectName(name).c_str()) == 0;
}

}  // namespace os
