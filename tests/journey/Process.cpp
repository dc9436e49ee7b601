/*
 * Starts child processes in a process group of their own, with standard output and error going to
 * a log file or a pipe and standard input coming from /dev/null or a pipe. Spawn builds the
 * argument and environment arrays before fork, so the child only redirects descriptors and execs.
 * A Process owns the child's pid, the write end of its input pipe and the exit status once it has
 * been reaped. WaitExit polls for that status, and Stop signals the whole group. RunCommand runs a
 * command to its end and collects what it printed.
 */
#include "Process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace {

std::vector<std::string> MergedEnvironment(const std::vector<std::string>& extra) {
    std::vector<std::string> merged;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const std::string& x : extra) {
            // An extra entry naming the same variable drops the inherited one. For example, an
            // inherited HOME=/root with an extra HOME=/tmp leaves only HOME=/tmp, which is
            // appended at the end.
            replaced = replaced || x.compare(0, name.size() + 1, name + "=") == 0;
        }
        if (!replaced) {
            merged.push_back(entry);
        }
    }
    merged.insert(merged.end(), extra.begin(), extra.end());
    return merged;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (std::string& s : strings) {
        // The pointers point into `strings`, so that vector must stay alive and unchanged until
        // exec; that is why Spawn keeps its own copies.
        p.push_back(s.data());
    }
    p.push_back(nullptr);
    return p;
}

// Everything is prepared before fork: the child only redirects and execs.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int outFd, int keepFd,
            int inFd = -1) {
    std::vector<std::string> args = argv;
    std::vector<std::string> envs = MergedEnvironment(env);
    std::vector<char*> argp = Pointers(args);
    std::vector<char*> envp = Pointers(envs);
    // If fork fails, -1 comes back to the caller, and Started then reports false.
    const pid_t pid = ::fork();
    if (pid != 0) {
        return pid;
    }
    ::setpgid(0, 0);
    ::dup2(inFd >= 0 ? inFd : ::open("/dev/null", O_RDONLY), 0);
    ::dup2(outFd, 1);
    ::dup2(outFd, 2);
    // Descriptors the test holds must not leak into the child. Only `keepFd` survives; the dup2'd
    // descriptors 0 to 2 lose close-on-exec.
    for (int fd = 3; fd < 1024; ++fd) {
        if (fd != keepFd) {
            ::close(fd);
        }
    }
    ::execvpe(argp[0], argp.data(), envp.data());
    ::_exit(127);
}

}  // namespace

Process::Process(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 const std::string& log, int keepFd, bool withInput) {
    // The log is opened for appending, so output from several children sharing one log is added at
    // its end rather than written over.
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (out < 0) {
        return;
    }
    int inputFds[2] = {-1, -1};
    if (withInput && ::pipe2(inputFds, O_CLOEXEC) != 0) {
        ::close(out);
        return;
    }
    pid_ = Spawn(argv, env, out, keepFd, inputFds[0]);
    ::close(out);
    // The parent keeps only the write end of the pipe, so the child's input ends when `input_` is
    // closed.
    if (withInput) {
        ::close(inputFds[0]);
        input_ = inputFds[1];
    }
}

Process::~Process() {
    Stop();
    if (input_ >= 0) {
        ::close(input_);
    }
}

bool Process::Send(const std::string& line) {
    const std::string text = line + "\n";
    std::size_t written = 0;
    // A write may take only part of the text, so the loop continues from the offset until the
    // whole line is out.
    while (input_ >= 0 && written < text.size()) {
        const ssize_t n = ::write(input_, text.data() + written, text.size() - written);
        if (n <= 0) {
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return input_ >= 0;
}

std::optional<int> Process::WaitExit(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // Once the status has been recorded, later calls return it without calling waitpid again.
    // Polling every 20 ms means ms = 0 checks once.
    while (pid_ > 0 && !status_) {
        int status = 0;
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            status_ = status;
            break;
        }
        if (r < 0 || std::chrono::steady_clock::now() >= until) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status_;
}

void Process::Stop() {
    if (pid_ <= 0) {
        return;
    }
    if (!status_) {
        ::kill(-pid_, SIGTERM);
        if (!WaitExit(3000)) {
            ::kill(-pid_, SIGKILL);
            WaitExit(3000);
        }
    }
    // Whatever the group started and left behind goes with it.
    ::kill(-pid_, SIGKILL);
    // A second Stop returns at once.
    pid_ = -1;
}

RunResult RunCommand(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return {};
    }
    const pid_t pid = Spawn(argv, env, pipeFds[1], -1);
    ::close(pipeFds[1]);
    RunResult result;
    char buffer[4096];
    // EOF comes only when every writer has closed the pipe, which is why the parent's copy was
    // closed first.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
        result.out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    // The code stays -1 unless the child exited normally.
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        result.code = WEXITSTATUS(status);
    }
    return result;
}
