/*
 * Writes one timestamped line per frame or note to the chosen file, flushing after each one so
 * every line reaches the file as soon as it is written.
 */
#include "tools/cardsim/FrameLog.h"

#include <sys/time.h>

#include <ctime>

#include "platform/text/Text.h"

namespace cardsim {
namespace {

std::string Timestamp() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    tm local{};
    localtime_r(&tv.tv_sec, &local);
    char when[32] = {};
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
    // Milliseconds come from the microseconds: 123456 µs gives ".123".
    return text::StrPrintf("%s.%03ld", when, static_cast<long>(tv.tv_usec / 1000));
}

}  // namespace

FrameLog::FrameLog(const std::string& path) {
    if (!path.empty()) {
        // If the file cannot be opened, file_ keeps its default, standard error.
        if (std::FILE* f = std::fopen(path.c_str(), "a"); f != nullptr) {
            file_ = f;
        }
    }
}

FrameLog::~FrameLog() {
    // Standard error is never closed here.
    if (file_ != stderr) {
        std::fclose(file_);
    }
}

void FrameLog::Frame(const char* direction, const Bytes& bytes, const std::string& note) {
    std::fprintf(file_, "%s %s %s%s%s\n", Timestamp().c_str(), direction, text::HexEncode(bytes).c_str(),
                 note.empty() ? "" : " ", note.c_str());
    std::fflush(file_);
}

void FrameLog::Note(const std::string& line) {
    std::fprintf(file_, "%s -- %s\n", Timestamp().c_str(), line.c_str());
    std::fflush(file_);
}

}  // namespace cardsim
