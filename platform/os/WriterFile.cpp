#include "platform/os/WriterFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <utility>

#include "platform/os/FileOpen.h"
#include "platform/os/FileReplace.h"

namespace os {

namespace {

// How many names a temporary file tries before it gives up: only names someone else put there are taken.
constexpr int kMaxTempNames = 100;

// This machine's name as WriterTag gives it ("-" when it has none).
std::string HostName() {
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') {
        return "-";
    }
    return host;
}

// The process of a writer tag "<host>.<process id>" written on `host`; nothing for another host's tag or a
// name not of that form. The host name may hold dots: the process ID is what follows the last one.
std::optional<pid_t> ProcessOfLocalTag(std::string_view tag, std::string_view host) {
    const std::size_t dot = tag.rfind('.');
    if (dot == std::string_view::npos || tag.substr(0, dot) != host) {
        return std::nullopt;
    }
    const auto allDigits = [](std::string_view n) {
        return !n.empty() && std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // "<process id>", or "<process id>-<n>" where the first name a writer tried was taken.
    std::string_view digits = tag.substr(dot + 1);
    if (const std::size_t dash = digits.find('-'); dash != std::string_view::npos) {
        if (!allDigits(digits.substr(dash + 1))) {
            return std::nullopt;
        }
        digits = digits.substr(0, dash);
    }
    if (!allDigits(digits) || digits.front() == '0') {
        return std::nullopt;
    }
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return pid;
}

// True while the process `pid` of this machine runs (also one of another user's, which may not be signalled).
bool IsRunning(pid_t pid) {
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

}  // namespace

std::string WriterTag() {
    return HostName() + "." + std::to_string(::getpid());
}

std::size_t RemoveStaleWriterFiles(const std::string& folder, std::string_view prefix) {
    const std::string one(prefix);
    return RemoveStaleWriterFiles(folder, std::span<const std::string>(&one, 1));
}

std::size_t RemoveStaleWriterFiles(const std::string& folder, std::span<const std::string> prefixes) {
    // Listed through the folders the open trusts, and removed by name in the folder that was listed.
    UniqueFd place(OpenFolderInPlace(folder));
    const int dirFd = place.Ok() ? ::openat(place.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    if (dirFd < 0) {
        return 0;
    }
    DIR* dir = ::fdopendir(dirFd);
    if (dir == nullptr) {
        ::close(dirFd);
        return 0;
    }
    const std::string host = HostName();
    constexpr std::string_view kEnd = ".tmp";
    std::size_t removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        const auto named = std::find_if(prefixes.begin(), prefixes.end(), [&](const std::string& prefix) {
            return name.size() > prefix.size() + kEnd.size() && name.starts_with(prefix) &&
                   name.ends_with(kEnd);
        });
        if (named == prefixes.end()) {
            continue;
        }
        const std::string_view prefix = *named;
        const std::optional<pid_t> writer =
            ProcessOfLocalTag(name.substr(prefix.size(), name.size() - prefix.size() - kEnd.size()), host);
        struct stat st {};
        if (!writer || IsRunning(*writer) || ::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode)) {
            continue;
        }
        if (::unlinkat(dirFd, entry->d_name, 0) == 0) {
            ++removed;
        }
    }
    ::closedir(dir);
    return removed;
}

TempFile::TempFile(const std::string& prefix) {
    Make(WalkedName(prefix));
}

TempFile::TempFile(const WalkedName& target) {
    Make(target);
}

void TempFile::Make(const WalkedName& prefix) {
    if (!prefix.Ok()) {
        return;
    }
    const std::string tag = WriterTag();
    for (int n = 0; n < kMaxTempNames; ++n) {
        WalkedName name =
            prefix.Sibling(prefix.Name() + "." + tag + (n == 0 ? "" : "-" + std::to_string(n)) + ".tmp");
        const int fd = ::openat(name.Folder(), name.Name().c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFileMode);
        if (fd >= 0) {
            fd_ = fd;
            path_ = name.Path();
            name_.emplace(std::move(name));
            return;
        }
        if (errno != EEXIST) {
            return;
        }
    }
    errno = EEXIST;
}

TempFile::TempFile(TempFile&& other) noexcept
    : name_(std::exchange(other.name_, std::nullopt)),
      path_(std::exchange(other.path_, {})),
      fd_(std::exchange(other.fd_, -1)) {}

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
    // A mode given keeps only the bits the file was made with (kNewFileMode less the umask, or what the
    // folder's default ACL gave): a mode taken over from another member's file never opens this user's file
    // wider than a new one of his.
    struct stat made {};
    const bool written =
        WriteAll(fd_, data) &&
        (!mode || (::fstat(fd_, &made) == 0 && ::fchmod(fd_, *mode & made.st_mode & 0666) == 0));
    if (!written) {
        const int error = errno;
        Close();
        errno = error;
        return false;
    }
    return Close();
}

bool TempFile::Replace(const std::string& target) {
    if (name_ && SplitPath(target).first == SplitPath(path_).first) {
        return Replace(name_->Sibling(SplitPath(target).second));
    }
    return Replace(WalkedName(target));
}

bool TempFile::Replace(const WalkedName& target) {
    if (!name_ || fd_ >= 0 || !ReplaceFile(*name_, target)) {
        return false;
    }
    name_.reset();
    path_.clear();
    return true;
}

void TempFile::Remove() {
    const int error = errno;
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (name_) {
        ::unlinkat(name_->Folder(), name_->Name().c_str(), 0);
        name_.reset();
        path_.clear();
    }
    errno = error;
}

}  // namespace os
