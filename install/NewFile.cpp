#include "install/NewFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace install {

namespace {

[[noreturn]] void ThrowErrno(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// Data and the directory entry on disk before the installer reports success.
void SyncPath(const std::filesystem::path& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) {
        ThrowErrno("open " + path.string());
    }
    const int rc = ::fsync(fd);
    ::close(fd);
    if (rc != 0) {
        ThrowErrno("fsync " + path.string());
    }
}

}  // namespace

NewFile::NewFile(std::filesystem::path target) : target_(std::move(target)) {
    temp_ = target_;
    temp_ += ".new-" + std::to_string(::getpid());
    std::error_code ec;
    std::filesystem::remove(temp_, ec);  // a leftover of an interrupted run of this same process id
}

NewFile::~NewFile() {
    std::error_code ec;
    std::filesystem::remove(temp_, ec);
}

bool NewFile::Publish() {
    SyncPath(temp_, O_RDONLY);
    if (::link(temp_.c_str(), target_.c_str()) != 0) {
        if (errno == EEXIST) {
            return false;
        }
        ThrowErrno("link " + target_.string());
    }
    SyncPath(target_.parent_path(), O_RDONLY | O_DIRECTORY);
    return true;
}

}  // namespace install
