/*
 * Spawns a child with posix_spawn, optionally capturing its standard error through a non-blocking
 * pipe, and tracks it until it is reaped. Start resets all state and launches; Reap is the one
 * place that collects the exit status, drains the pipe and closes it, and Wait, IsRunning, Kill
 * and the destructor all go through it. Once reaped, ended_ keeps the result, so later calls never
 * wait on the pid again.
 */
#include "platform/os/Process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include "platform/os/Clock.h"

extern char** environ;

namespace os {

Process::~Process() {
    CloseErrors();
    if (pid_ > 0 && !ended_ && !Reap(false)) {
        // Still running: let it run, but do not leave a zombie behind when it ends.
        std::thread([pid = pid_] {
            int status;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    }
}

bool Process::Start(const std::string& program, const std::vector<std::string>& args, Errors errors) {
    if (pid_ > 0 && !ended_) {
        error_ = "a process is already running";
        return false;
    }
    // Every result of an earlier child is cleared first, so a reused Process never reports an old
    // exit code or old error output.
    pid_ = -1;
    ended_ = false;
    exitCode_ = -1;
    signal_ = 0;
    error_.clear();
    CloseErrors();
    errorOutput_.clear();
    if (program.empty()) {
        error_ = "no program given";
        return false;
    }

    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    // posix_spawn takes non-const strings but does not change them; the nullptr at the end
    // terminates the vector as execve expects.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);

    // The child starts with every signal at its default and none blocked, whatever this process (or the
    // thread calling) has set up.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    // A kept standard error is a pipe whose write end only the child holds.
    int pipeFds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (errors == Errors::Keep) {
        // O_CLOEXEC keeps both ends out of the child; the dup2 action gives it a new descriptor 2,
        // which does not carry the flag.
        if (pipe2(pipeFds, O_CLOEXEC) != 0) {
            error_ = program + ": " + std::strerror(errno);
            posix_spawn_file_actions_destroy(&actions);
            posix_spawnattr_destroy(&attr);
            return false;
        }
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    }

    pid_t pid = -1;
    const bool searchPath = program.find('/') == std::string::npos;
    const int r = searchPath ? posix_spawnp(&pid, program.c_str(), &actions, &attr, argv.data(), environ)
                             : posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // The parent's copy of the write end is closed so that reading returns end-of-file once every
    // copy held by the child is closed; non-blocking reads keep GatherErrors from ever waiting.
    if (pipeFds[1] >= 0) {
        close(pipeFds[1]);
        errorFd_ = pipeFds[0];
        fcntl(errorFd_, F_SETFL, O_NONBLOCK);
    }
    if (r != 0) {
        CloseErrors();
        // posix_spawn reports its failure as a returned error number, not through errno.
        error_ = program + ": " + std::strerror(r);
        return false;
    }
    pid_ = pid;
    return true;
}

void Process::GatherErrors() {
    char buffer[4096];
    while (errorFd_ >= 0) {
        const ssize_t n = read(errorFd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0 || errno != EAGAIN) {
                CloseErrors();  // every writer has closed it
            }
            return;
        }
        errorOutput_.append(buffer, static_cast<std::size_t>(n));
        // Only the newest bytes are kept: with 70000 bytes gathered, the first 4464 are dropped.
        if (errorOutput_.size() > kKeptErrorBytes) {
            errorOutput_.erase(0, errorOutput_.size() - kKeptErrorBytes);
        }
    }
}

void Process::CloseErrors() {
    if (errorFd_ >= 0) {
        close(errorFd_);
        errorFd_ = -1;
    }
}

bool Process::Reap(bool block) {
    if (pid_ <= 0) {
        return false;
    }
    if (ended_) {
        return true;
    }
    if (block && errorFd_ >= 0) {
        // A child held up on a full pipe would never end while this process waited in the kernel.
        while (!Reap(false)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    GatherErrors();
    int status = 0;
    pid_t r;
    do {
        // With WNOHANG a child still running yields 0, which differs from pid_ and so reads as not
        // ended.
        r = waitpid(pid_, &status, block ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r != pid_) {
        return false;
    }
    ended_ = true;
    // What the child wrote before it ended is in the pipe by now.
    GatherErrors();
    CloseErrors();
    if (WIFEXITED(status)) {
        exitCode_ = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        signal_ = WTERMSIG(status);
    }
    return true;
}

bool Process::Wait(int timeoutMs) {
    if (timeoutMs < 0) {
        return Reap(true);
    }
    // A non-negative timeout goes only through the non-blocking Reap(false), so the pipe keeps
    // being drained and waitpid never blocks.
    return pid_ > 0 && PollUntil(timeoutMs, 2, [this] { return Reap(false); });
}

bool Process::IsRunning() {
    return pid_ > 0 && !Reap(false);
}

bool Process::Kill(int signal) {
    // IsRunning reaps first, so no signal is sent to a pid already reaped, which the system may
    // have given to another process.
    return IsRunning() && kill(pid_, signal) == 0;
}

int Process::Run(const std::string& program, const std::vector<std::string>& args, std::string* error) {
    Process p;
    if (!p.Start(program, args)) {
        if (error != nullptr) {
            *error = p.Error();
        }
        return -1;
    }
    // ExitCode stays -1 when a signal ended the child, since Start reset it and Reap sets it only
    // on a normal exit.
    p.Wait();
    return p.ExitCode();
}

}  // namespace os
