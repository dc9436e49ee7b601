// A child process of a journey (the X server, the window manager, the program, a peer): started with an
// argument vector and extra environment, its output into a log file, ended with its process group when the
// object goes.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

class Process {
  public:
    // `env` entries ("NAME=value") are added to the test's own environment. `keepFd` stays open in the child
    // (the X server's -displayfd pipe); -1 for none. With `withInput` the child reads its standard input from
    // a pipe that `Send` writes to; otherwise from /dev/null.
    Process(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& log,
            int keepFd = -1, bool withInput = false);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool Started() const { return pid_ > 0; }
    // One line to the child's standard input (a process started with `withInput`); false when it cannot be
    // written.
    bool Send(const std::string& line);
    // The exit status (as waitpid gives it) once the process has ended within `ms`; nothing while it runs.
    std::optional<int> WaitExit(int ms);
    // SIGTERM to the group, SIGKILL after a short grace.
    void Stop();

  private:
    pid_t pid_ = -1;
    int input_ = -1;
    std::optional<int> status_;
};

// Runs a short command to its end; its exit code (-1 when it could not run or was killed) and what it printed
// on standard output.
struct RunResult {
    int code = -1;
    std::string out;
};
RunResult RunCommand(const std::vector<std::string>& argv, const std::vector<std::string>& env);
