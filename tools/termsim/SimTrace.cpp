/*
 * Appends each line to the named file, when it opened, and echoes it to standard error if asked; a
 * file that fails to open leaves only the echo.
 */
#include "SimTrace.h"

namespace termsim {

SimTrace::SimTrace(const std::string& path, bool echo) : echo_(echo) {
    if (!path.empty()) {
        file_ = std::fopen(path.c_str(), "a");
    }
}

SimTrace::~SimTrace() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

void SimTrace::Line(const std::string& text) {
    if (echo_) {
        std::fprintf(stderr, "termsim: %s\n", text.c_str());
    }
    if (file_ != nullptr) {
        std::fprintf(file_, "%s\n", text.c_str());
        std::fflush(file_);
    }
}

}  // namespace termsim
