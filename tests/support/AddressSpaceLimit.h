// A memory that runs out at once, in any build. `AddressSpaceLimit` lowers this process's address-space limit
// (RLIMIT_AS, its soft value only, so that it can be raised back) to what the process maps now plus `room`,
// for its lifetime: a read that grows without a bound fails at its first allocation beyond `room`
// (std::bad_alloc, or an abort under AddressSanitizer, whose reserved shadow memory is already counted in
// what the process maps) instead of filling the machine's memory before the kernel ends the test.
// `RunWithAddressSpaceLimit` runs a body in a forked child under such a limit: the child's exit code, or -1
// when it died of a signal (an abort) or did not end within the wait.
#pragma once

#include <sys/resource.h>

#include <cstddef>
#include <fstream>
#include <functional>
#include <string>

#include "tests/support/ForkedChild.h"

class AddressSpaceLimit {
  public:
    static constexpr rlim_t kDefaultRoom = rlim_t{512} << 20;

    explicit AddressSpaceLimit(rlim_t room = kDefaultRoom) {
        ::getrlimit(RLIMIT_AS, &previous_);
        rlimit lowered = previous_;
        lowered.rlim_cur = MappedNow() + room;
        if (previous_.rlim_max != RLIM_INFINITY && lowered.rlim_cur > previous_.rlim_max) {
            lowered.rlim_cur = previous_.rlim_max;
        }
        set_ = ::setrlimit(RLIMIT_AS, &lowered) == 0;
    }
    ~AddressSpaceLimit() { ::setrlimit(RLIMIT_AS, &previous_); }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

    bool Set() const { return set_; }

    // The bytes of address space this process maps now (VmSize of /proc/self/status).
    static rlim_t MappedNow() {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("VmSize:", 0) == 0) {
                return static_cast<rlim_t>(std::stoull(line.substr(7))) << 10;  // in kB
            }
        }
        return 0;
    }

  private:
    rlimit previous_{};
    bool set_ = false;
};

// Runs `body` in a forked child under an AddressSpaceLimit of `room`; waits up to `timeoutMs` for it. The
// child's exit code (98 when the limit could not be set), or -1 when it died of a signal or was killed.
inline int RunWithAddressSpaceLimit(const std::function<int()>& body, int timeoutMs = 120000,
                                    rlim_t room = AddressSpaceLimit::kDefaultRoom) {
    ForkedChild child([&]() -> int {
        const AddressSpaceLimit limit(room);
        if (!limit.Set()) {
            return 98;
        }
        return body();
    });
    return child.Wait(timeoutMs);
}
