// The simulator's log: one line per frame received or sent, with the local time to the millisecond.
#pragma once

#include <cstdio>
#include <string>

#include "tools/cardsim/ReaderModel.h"

namespace cardsim {

class FrameLog {
  public:
    // Appends to `path`; standard error when empty or when the file cannot be opened.
    explicit FrameLog(const std::string& path);
    ~FrameLog();
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;

    void Frame(const char* direction, const Bytes& bytes, const std::string& note);
    void Note(const std::string& text);

  private:
    std::FILE* file_ = stderr;
};

}  // namespace cardsim
