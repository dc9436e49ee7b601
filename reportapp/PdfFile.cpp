#include "reportapp/PdfFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/os/FileReplace.h"
#include "platform/os/WriterFile.h"

namespace report {

namespace {

// How many hidden names a report tries where the file system makes no unnamed file.
constexpr int kMaxTempNames = 100;

}  // namespace

PdfFile::~PdfFile() {
    Drop();
}

bool PdfFile::Create(const std::string& folder, const std::string& macro) {
    folder_ = folder;
    macro_ = macro;
    folderFd_.Reset(os::OpenFolderInPlace(folder));
    if (!folderFd_.Ok()) {
        return false;
    }
    fd_ = ::openat(folderFd_.Get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, os::kNewFileMode);
    if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // A file system without unnamed files: a hidden name of this writer's that no report takes.
        for (int n = 0; n < kMaxTempNames && fd_ < 0; ++n) {
            std::string name = "." + macro + "-" + os::WriterTag() + "-" + std::to_string(n) + ".part";
            fd_ = ::openat(folderFd_.Get(), name.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, os::kNewFileMode);
            if (fd_ >= 0) {
                tempName_ = std::move(name);
            } else if (errno != EEXIST) {
                break;
            }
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
        const std::string name = macro_ + "-" + number + ".pdf";
        // A link never replaces a file: a name another run took is passed over.
        const int linked =
            tempName_.empty()
                ? ::linkat(AT_FDCWD, unnamed.c_str(), folderFd_.Get(), name.c_str(), AT_SYMLINK_FOLLOW)
                : ::linkat(folderFd_.Get(), tempName_.c_str(), folderFd_.Get(), name.c_str(), 0);
        if (linked == 0) {
            Drop();
            return folder_ + "/" + name;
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
    if (!tempName_.empty()) {
        ::unlinkat(folderFd_.Get(), tempName_.c_str(), 0);
        tempName_.clear();
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace report
