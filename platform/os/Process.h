// A child process started from an argument vector: never through a shell, so an argument reaches the child
// exactly as given, spaces, quotes and all.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace os {

class Process {
  public:
    // Where the child's standard error goes: where this process's goes, or kept for ErrorOutput().
    enum class Errors { Inherit, Keep };

    Process() = default;
    // A child that is still running when its Process goes is left running and reaped in the background.
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Starts `program` (a path with a '/', or a name looked up in PATH) with `args` as its arguments
    // (argv[1]...); the child gets this process's environment and default signal handling. False, with
    // Error(), when it cannot be started (no such program, not executable, ...).
    bool Start(const std::string& program, const std::vector<std::string>& args,
               Errors errors = Errors::Inherit);

    // Waits up to `timeoutMs` (-1: as long as it takes) for the child to end; true once it has ended.
    bool Wait(int timeoutMs = -1);
    bool IsRunning();
    // Sends `signal` to a running child.
    bool Kill(int signal);

    pid_t Pid() const { return pid_; }
    // After the child ended: its exit code, or -1 when a signal ended it (then Signal() says which).
    int ExitCode() const { return exitCode_; }
    int Signal() const { return signal_; }
    const std::string& Error() const { return error_; }
    // With Errors::Keep: what the child wrote to its standard error (its last kKeptErrorBytes), gathered
    // while it is waited for or asked whether it runs; whole once it has ended.
    const std::string& ErrorOutput() const { return errorOutput_; }
    static constexpr std::size_t kKeptErrorBytes = 65536;

    // Starts and waits: the exit code, or -1 when the program could not be started or died of a signal.
    static int Run(const std::string& program, const std::vector<std::string>& args,
                   std::string* error = nullptr);

  private:
    bool Reap(bool block);
    // Reads what the child has written to its standard error so far, without waiting.
    void GatherErrors();
    void CloseErrors();

    pid_t pid_ = -1;
    int errorFd_ = -1;  // the read end of the child's standard error, with Errors::Keep
    std::string errorOutput_;
    bool ended_ = false;
    int exitCode_ = -1;
    int signal_ = 0;
    std::string error_;
};

}  // namespace os
