#include "reportapp/PdfFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace report {

namespace {

// The report files' permissions, as the process's file-creation mask leaves them.
mode_t ReportMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0644 & ~mask;
}

}  // namespace

PdfFile::~PdfFile() {
    Drop();
}

bool PdfFile::Create(const std::string& folder, const std::string& macro) {
    folder_ = folder;
    macro_ = macro;
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // A file system without unnamed files: a hidden name that no report takes.
        std::string path = folder + "/." + macro + "-XXXXXX.part";
        fd_ = ::mkostemp(path.data(), O_CLOEXEC);
        if (fd_ >= 0) {
            tempPath_ = path;
            ::fchmod(fd_, ReportMode());
        }
    }
    if (fd_ < 0) {
        return false;
    }
    if (!file_.open(fd_, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
        Drop();
        return false;
    }
    return true;
}

std::optional<std::string> PdfFile::Publish() {
    if (fd_ < 0) {
        return std::nullopt;
    }
    const bool written = file_.isOpen() && file_.flush();
    file_.close();
    if (!written || ::fsync(fd_) != 0) {
        Drop();
        return std::nullopt;
    }
    const std::string unnamed = "/proc/self/fd/" + std::to_string(fd_);
    for (int n = 1; n <= 9999; ++n) {
        char number[8];
        std::snprintf(number, sizeof number, "%04d", n);
        const std::string path = folder_ + "/" + macro_ + "-" + number + ".pdf";
        // A link never replaces a file: a name another run took is passed over.
        const int linked =
            tempPath_.empty() ? ::linkat(AT_FDCWD, unnamed.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW)
                              : ::link(tempPath_.c_str(), path.c_str());
        if (linked == 0) {
            Drop();
            return path;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    Drop();
    return std::nullopt;
}

void PdfFile::Drop() {
    file_.close();
    if (!tempPath_.empty()) {
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace report
