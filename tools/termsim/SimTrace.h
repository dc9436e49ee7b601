// The simulator's account of what crossed the line: one line per frame or modem command, flushed at once so
// that a test can read it while the simulator runs.
#pragma once

#include <cstdio>
#include <string>

namespace termsim {

class SimTrace {
  public:
    // `echo`: each line goes to standard error as well.
    explicit SimTrace(const std::string& path, bool echo = true);
    ~SimTrace();
    SimTrace(const SimTrace&) = delete;
    SimTrace& operator=(const SimTrace&) = delete;
    void Line(const std::string& text);

  private:
    std::FILE* file_ = nullptr;
    bool echo_ = true;
};

}  // namespace termsim
