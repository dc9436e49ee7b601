// A second program on the same files, for the tests of two programs sharing one program folder: `body` runs
// in a forked child, which ends with the code `body` returns. The child never returns into the test.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "platform/os/Clock.h"

class ForkedChild {
  public:
    explicit ForkedChild(const std::function<int()>& body) : pid_(::fork()) {
        if (pid_ == 0) {
            ::_exit(body());
        }
    }
    ~ForkedChild() { Wait(0); }
    ForkedChild(const ForkedChild&) = delete;
    ForkedChild& operator=(const ForkedChild&) = delete;

    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    // True once the child has ended (without waiting when it has not).
    bool Ended() {
        Reap(WNOHANG);
        return ended_;
    }
    // Waits up to `timeoutMs` for the child's end; one still running then is killed, so that a test of a
    // child that hangs fails instead of hanging. The exit code, or -1 when it was killed or died of a signal.
    int Wait(int timeoutMs) {
        if (pid_ <= 0) {
            return -1;
        }
        os::PollUntil(timeoutMs, 5, [this] { return Ended(); });
        if (!ended_) {
            ::kill(pid_, SIGKILL);
            Reap(0);
            return -1;
        }
        return code_;
    }

  private:
    void Reap(int options) {
        int status = 0;
        if (!ended_ && pid_ > 0 && ::waitpid(pid_, &status, options) == pid_) {
            ended_ = true;
            code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
    }

    pid_t pid_;
    bool ended_ = false;
    int code_ = -1;
};
