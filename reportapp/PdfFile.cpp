#include "reportapp/PdfFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/os/FileReplace.h"

namespace report {

PdfFile::~PdfFile() {
    Drop();
}

bool PdfFile::Create(const std::string& folder, const std::string& macro) {
    folder_ = folder;
    macro_ = macro;
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, os::kNewFileMode);
    if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // A file system without unnamed files: a hidden name that no report takes.
        std::string path = folder + "/." + macro + "-XXXXXX.part";
        fd_ = ::mkostemp(path.data(), O_CLOEXEC);
        if (fd_ >= 0) {
            tempPath_ = path;
            ::fchmod(fd_, os::NewFileMode());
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
    if (!WrittenWhole()) {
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

qint64 PdfFile::CountedFile::writeData(const char* data, qint64 len) {
    offered_ += len;
    const qint64 taken = QFile::writeData(data, len);
    if (taken != len) {
        refused_ = true;
    }
    return taken;
}

bool PdfFile::WrittenWhole() {
    // A write refused on the way (the disk filled up while the report was painted) loses its bytes, and the
    // report's writer neither says so nor writes on: the last flush then finds nothing left and succeeds. So
    // the file must hold every byte the report gave it.
    const bool flushed = file_.isOpen() && file_.flush();
    const bool whole = flushed && !file_.Refused() && file_.error() == QFileDevice::NoError;
    const qint64 offered = file_.Offered();
    file_.close();
    struct stat written {};
    return whole && ::fsync(fd_) == 0 && ::fstat(fd_, &written) == 0 && written.st_size == offered;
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
