// Another member who keeps exchanging two names of a shared folder while an operator works: a forked child
// (of the user `uid`, where the test may switch users) swaps `a` and `b` with renameat2(RENAME_EXCHANGE) as
// fast as it can until Stop() or `limitMs` has passed, so that a race the operator's program leaves open is
// hit in most runs and a test never hangs on it. It ends with the two names as they were. With `holdMs`, each
// exchange stands for a time of its own between none and that many milliseconds, so that an operation longer
// than one exchange meets each of its steps with either name in place, and some of its rounds get through.
#pragma once

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "platform/os/Clock.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/OtherUser.h"

class SwapLoop {
  public:
    // `base` is where OtherUser makes the member's runtime folder; `uid` 0 swaps as the test's own user.
    SwapLoop(const std::string& a, const std::string& b, uid_t uid, const std::string& base,
             int limitMs = 20000, int holdMs = 0)
        : child_([&, a, b, uid, base, limitMs, holdMs]() -> int {
              return Run(a, b, uid, base, limitMs, holdMs);
          }) {
        ::close(stop_[0]);
    }
    ~SwapLoop() { Stop(); }
    SwapLoop(const SwapLoop&) = delete;
    SwapLoop& operator=(const SwapLoop&) = delete;

    // Ends the loop with the names back in place; true when the member swapped them at least once.
    bool Stop() {
        if (stop_[1] >= 0) {
            ::close(stop_[1]);
            stop_[1] = -1;
            code_ = child_.Wait(30000);
        }
        return code_ == 0;
    }

  private:
    int Run(const std::string& a, const std::string& b, uid_t uid, const std::string& base, int limitMs,
            int holdMs) {
        ::close(stop_[1]);
        if (uid != 0 && !testuser::Become(uid, base)) {
            return 90;
        }
        ::fcntl(stop_[0], F_SETFL, O_NONBLOCK);
        const std::uint32_t start = os::TickCount();
        long swaps = 0;
        char byte = 0;
        unsigned seed = static_cast<unsigned>(::getpid());
        while (os::TicksElapsed(start, os::TickCount()) < static_cast<std::uint32_t>(limitMs) &&
               ::read(stop_[0], &byte, 1) < 0) {
            if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) {
                ++swaps;
            }
            if (holdMs > 0) {
                ::usleep(static_cast<useconds_t>(::rand_r(&seed) % (holdMs * 1000 + 1)));
            }
        }
        if (swaps % 2 != 0) {
            ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
        }
        return swaps > 0 ? 0 : 91;
    }

    int stop_[2] = {-1, -1};
    bool piped_ = ::pipe2(stop_, O_CLOEXEC) == 0;
    ForkedChild child_;
    int code_ = -1;
};
