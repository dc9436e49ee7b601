#include "platform/os/WriterFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <utility>

#include "platform/os/FileAppend.h"
#include "platform/os/FileReplace.h"

namespace os {

namespace {

// How many links one open follows before it gives up, as the kernel gives up on a loop.
constexpr int kMaxLinks = 8;
// How many names a temporary file tries before it gives up: only names someone else put there are taken.
constexpr int kMaxTempNames = 100;

// A descriptor closed when it goes.
class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { Reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    void Reset(int fd = -1) {
        if (fd_ >= 0) {
            const int error = errno;
            ::close(fd_);
            errno = error;
        }
        fd_ = fd;
    }

  private:
    int fd_;
};

// The folder part of `path` ("" for a bare name, "/" for a name in the root) and the name.
std::pair<std::string, std::string> SplitPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {"", path};
    }
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// The folder `folder` as seen from the folder `at` ("" is `at` itself), opened only to name it.
int OpenFolder(int at, const std::string& folder) {
    return ::openat(at, folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// True when the link `link` (a descriptor of the link itself) in the folder `folder` may be followed: it is
// this user's, root's or the folder owner's.
bool IsTrustedLink(int folder, int link) {
    struct stat linkStat {};
    struct stat folderStat {};
    if (::fstatat(link, "", &linkStat, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) != 0 ||
        ::fstat(folder, &folderStat) != 0) {
        return false;
    }
    if (!S_ISLNK(linkStat.st_mode)) {
        errno = ELOOP;
        return false;
    }
    const uid_t owner = linkStat.st_uid;
    if (owner == ::geteuid() || owner == 0 || owner == folderStat.st_uid) {
        return true;
    }
    errno = EACCES;
    return false;
}

}  // namespace

int OpenInPlace(const std::string& path, int flags, mode_t mode) {
    auto [folderPath, name] = SplitPath(path);
    Fd folder(OpenFolder(AT_FDCWD, folderPath));
    for (int links = 0;; ++links) {
        if (folder.Get() < 0) {
            return -1;
        }
        const int fd = ::openat(folder.Get(), name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != ELOOP) {
            return fd;
        }
        if (links == kMaxLinks) {
            errno = ELOOP;
            return -1;
        }
        // The link itself is read through a descriptor of its own, so that the link whose owner was checked
        // is the one followed, whatever is put at the name meanwhile.
        const Fd link(::openat(folder.Get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (link.Get() < 0 || !IsTrustedLink(folder.Get(), link.Get())) {
            return -1;
        }
        char target[PATH_MAX];
        const ssize_t length = ::readlinkat(link.Get(), "", target, sizeof target - 1);
        if (length <= 0) {
            return -1;
        }
        std::tie(folderPath, name) = SplitPath(std::string(target, static_cast<std::size_t>(length)));
        if (name.empty()) {
            errno = EISDIR;
            return -1;
        }
        // A relative target is taken from the link's own folder; an absolute one from the root.
        folder.Reset(OpenFolder(folder.Get(), folderPath));
    }
}

TempFile::TempFile(const std::string& prefix) {
    const std::string tag = WriterTag();
    for (int n = 0; n < kMaxTempNames; ++n) {
        std::string name = prefix + "." + tag + (n == 0 ? "" : "-" + std::to_string(n)) + ".tmp";
        const int fd =
            ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFileMode);
        if (fd >= 0) {
            fd_ = fd;
            path_ = std::move(name);
            return;
        }
        if (errno != EEXIST) {
            return;
        }
    }
    errno = EEXIST;
}

TempFile::TempFile(TempFile&& other) noexcept
    : path_(std::exchange(other.path_, {})), fd_(std::exchange(other.fd_, -1)) {}

TempFile::~TempFile() {
    Remove();
}

bool TempFile::Close() {
    if (fd_ < 0) {
        return false;
    }
    const bool synced = ::fsync(fd_) == 0;
    const int error = errno;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!synced) {
        errno = error;
    }
    return synced && closed;
}

bool TempFile::WriteAndClose(std::string_view data, std::optional<mode_t> mode) {
    if (fd_ < 0) {
        return false;
    }
    const bool written = WriteAll(fd_, data) && (!mode || ::fchmod(fd_, *mode) == 0);
    if (!written) {
        const int error = errno;
        Close();
        errno = error;
        return false;
    }
    return Close();
}

bool TempFile::Replace(const std::string& target) {
    if (path_.empty() || fd_ >= 0 || !ReplaceFile(path_, target)) {
        return false;
    }
    path_.clear();
    return true;
}

void TempFile::Remove() {
    const int error = errno;
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!path_.empty()) {
        ::unlink(path_.c_str());
        path_.clear();
    }
    errno = error;
}

}  // namespace os
