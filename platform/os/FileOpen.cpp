#include "platform/os/FileOpen.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

namespace os {

namespace {

// How many links one open follows in all before it gives up, as the kernel gives up on a loop.
constexpr int kMaxLinks = 40;
// How often an open starts again when the name changed between its look and its open (a file swapped in).
constexpr int kMaxRetries = 8;

// What an open of an existing file passes on of the caller's flags: never a make, an emptying or a wait.
constexpr int kOpenOnlyFlags = ~(O_CREAT | O_EXCL | O_TRUNC | O_NOFOLLOW | O_PATH);

// The stat of `fd`, an O_PATH descriptor or any other, without following a link it stands for.
bool StatOf(int fd, struct stat& st) {
    return ::fstatat(fd, "", &st, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) == 0;
}

// The target of the link `link` (an O_PATH descriptor of the link itself, `st` its stat, so that the link
// whose owner was checked is the one read) when it may be followed: it is trusted, and `links`, which counts
// the links of one open, stays within kMaxLinks. Nothing, with errno set, when not.
std::optional<std::string> FollowedTarget(int link, const struct stat& st, int& links) {
    if (!IsTrustedLinkOwner(st.st_uid)) {
        errno = EACCES;
        return std::nullopt;
    }
    if (++links > kMaxLinks) {
        errno = ELOOP;
        return std::nullopt;
    }
    char target[PATH_MAX];
    const ssize_t length = ::readlinkat(link, "", target, sizeof target - 1);
    if (length <= 0) {
        if (length == 0) {
            errno = ENOENT;
        }
        return std::nullopt;
    }
    return std::string(target, static_cast<std::size_t>(length));
}

// The components of `path` from the last to the first, so that the next one is popped from the back.
void PushComponents(std::string_view path, std::vector<std::string>& pending) {
    std::size_t end = path.size();
    while (end > 0) {
        const std::size_t slash = path.rfind('/', end - 1);
        const std::size_t begin = slash == std::string_view::npos ? 0 : slash + 1;
        if (end > begin) {
            pending.emplace_back(path.substr(begin, end - begin));
        }
        if (slash == std::string_view::npos) {
            break;
        }
        end = slash;
    }
}

// The folder `path` as seen from the folder `at` (AT_FDCWD: the working folder; an absolute path starts from
// the root), walked a component at a time: every link on the way, to a folder or through another link, is
// followed only where trusted. `links` counts the links of the whole open. An O_PATH descriptor, or -1.
int WalkFolders(int at, std::string_view path, int& links) {
    UniqueFd folder(::openat(at, path.starts_with('/') ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    std::vector<std::string> pending;
    PushComponents(path, pending);
    while (!pending.empty() && folder.Ok()) {
        const std::string name = std::move(pending.back());
        pending.pop_back();
        if (name == ".") {
            continue;
        }
        // A folder opens as one (never a link: O_NOFOLLOW with O_DIRECTORY refuses a link with ENOTDIR), with
        // no look of its own; anything else is opened as it is and looked at.
        UniqueFd next(::openat(folder.Get(), name.c_str(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
        if (next.Ok()) {
            folder = std::move(next);
            continue;
        }
        if (errno != ENOTDIR) {
            return -1;
        }
        next.Reset(::openat(folder.Get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        if (!next.Ok() || !StatOf(next.Get(), st)) {
            return -1;
        }
        if (S_ISDIR(st.st_mode)) {
            folder = std::move(next);
            continue;
        }
        if (!S_ISLNK(st.st_mode)) {
            errno = ENOTDIR;
            return -1;
        }
        const std::optional<std::string> target = FollowedTarget(next.Get(), st, links);
        if (!target) {
            return -1;
        }
        if (target->starts_with('/')) {
            folder.Reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        }
        PushComponents(*target, pending);
    }
    return folder.Release();
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

void UniqueFd::Reset(int fd) {
    if (fd_ >= 0) {
        const int error = errno;
        ::close(fd_);
        errno = error;
    }
    fd_ = fd;
}

std::pair<std::string, std::string> SplitPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {"", path};
    }
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

bool IsTrustedLinkOwner(uid_t owner) {
    return owner == ::geteuid() || owner == 0;
}

int OpenFolderInPlace(const std::string& path) {
    return OpenFolderInPlaceAt(AT_FDCWD, path);
}

WalkedName::WalkedName(const std::string& path) : path_(path) {
    auto [folder, name] = SplitPath(path_);
    folder_.Reset(OpenFolderInPlace(folder));
    name_ = std::move(name);
}

WalkedName::WalkedName(UniqueFd folder, std::string name, std::string path)
    : folder_(std::move(folder)), name_(std::move(name)), path_(std::move(path)) {}

WalkedName WalkedName::Sibling(const std::string& name) const {
    const auto [folder, ignored] = SplitPath(path_);
    std::string path = folder.empty() ? name : folder == "/" ? "/" + name : folder + "/" + name;
    UniqueFd copy(folder_.Ok() ? ::fcntl(folder_.Get(), F_DUPFD_CLOEXEC, 0) : -1);
    return WalkedName(std::move(copy), name, std::move(path));
}

int OpenFolderInPlaceAt(int at, const std::string& path) {
    int links = 0;
    return WalkFolders(at, path, links);
}

int OpenInPlace(const std::string& path, int flags, mode_t mode) {
    return OpenInPlaceAt(AT_FDCWD, path, flags, mode);
}

int OpenInPlaceAt(int at, const std::string& path, int flags, mode_t mode) {
    auto [folderPath, name] = SplitPath(path);
    int links = 0;
    UniqueFd folder(WalkFolders(at, folderPath, links));
    const bool pathOnly = (flags & O_PATH) != 0;
    const int openFlags = (flags & kOpenOnlyFlags) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    for (int retries = 0; folder.Ok(); ++retries) {
        if (name.empty() || name == "." || name == "..") {
            errno = EISDIR;
            return -1;
        }
        if (retries > kMaxRetries) {
            errno = EAGAIN;
            return -1;
        }
        if ((flags & O_CREAT) != 0 && !pathOnly) {
            // Made new, never a link followed: where the name is free this is the file.
            const int fd = ::openat(folder.Get(), name.c_str(), openFlags | O_CREAT | O_EXCL, mode);
            if (fd >= 0 || errno != EEXIST || (flags & O_EXCL) != 0) {
                return fd;
            }
        }
        UniqueFd at(::openat(folder.Get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat seen {};
        if (!at.Ok() || !StatOf(at.Get(), seen)) {
            if (errno == ENOENT && (flags & O_CREAT) != 0) {
                continue;  // gone again since the make found it there
            }
            return -1;
        }
        if (S_ISLNK(seen.st_mode)) {
            if ((flags & O_NOFOLLOW) != 0) {
                errno = ELOOP;
                return -1;
            }
            const std::optional<std::string> target = FollowedTarget(at.Get(), seen, links);
            if (!target) {
                return -1;
            }
            // A relative target is taken from the link's own folder; an absolute one from the root.
            auto [targetFolder, targetName] = SplitPath(*target);
            folder.Reset(WalkFolders(folder.Get(), targetFolder.empty() ? "." : targetFolder, links));
            name = std::move(targetName);
            retries = -1;
            continue;
        }
        if (pathOnly) {
            return at.Release();
        }
        if (S_ISDIR(seen.st_mode)) {
            errno = EISDIR;
            return -1;
        }
        if (!S_ISREG(seen.st_mode)) {
            errno = EACCES;
            return -1;
        }
        UniqueFd fd(::openat(folder.Get(), name.c_str(), openFlags));
        struct stat opened {};
        if (!fd.Ok()) {
            // Swapped for a link, removed, or a pipe with no reader put there since the look: look again.
            if (errno == ELOOP || errno == ENOENT || errno == ENXIO) {
                continue;
            }
            return -1;
        }
        if (::fstat(fd.Get(), &opened) != 0) {
            return -1;
        }
        if (!S_ISREG(opened.st_mode) || !SameFile(opened, seen)) {
            continue;
        }
        if ((flags & O_TRUNC) != 0) {
            // A file of more than one name is never emptied: its other name may be in somebody's private
            // folder, linked here by another member.
            if (opened.st_nlink > 1) {
                errno = EACCES;
                return -1;
            }
            if (::ftruncate(fd.Get(), 0) != 0) {
                return -1;
            }
        }
        return fd.Release();
    }
    return -1;
}

int OpenSocketInPlace(const std::string& path) {
    UniqueFd at(OpenInPlace(path, O_PATH));
    struct stat st {};
    if (!at.Ok() || !StatOf(at.Get(), st)) {
        return -1;
    }
    if (!S_ISSOCK(st.st_mode)) {
        errno = ENOTSOCK;
        return -1;
    }
    return at.Release();
}

int ConnectInPlace(int socket, const std::string& path) {
    const UniqueFd at(OpenSocketInPlace(path));
    if (!at.Ok()) {
        return -1;
    }
    // The descriptor's entry in /proc leads the kernel to the object the walk found, not to a name.
    const std::string entry = "/proc/self/fd/" + std::to_string(at.Get());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, entry.c_str(), entry.size() + 1);
    int r;
    do {
        r = ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (r != 0 && errno == EINTR);
    return r;
}

int AccessOf(int fd, int mode) {
    if (::faccessat(fd, "", mode, AT_EMPTY_PATH) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return -1;
    }
    // A kernel that takes no empty name here: the descriptor's own entry in /proc names the same object.
    return ::access(("/proc/self/fd/" + std::to_string(fd)).c_str(), mode);
}

std::FILE* OpenStreamInPlace(const std::string& path) {
    UniqueFd fd(OpenInPlace(path, O_RDONLY));
    if (!fd.Ok()) {
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd.Get(), "rb");
    if (file != nullptr) {
        fd.Release();
    }
    return file;
}

std::optional<std::string> ReadAll(int fd, std::size_t limit) {
    std::string data;
    char buffer[65536];
    while (data.size() < limit) {
        const std::size_t want = std::min(sizeof buffer, limit - data.size());
        const ssize_t n = ::read(fd, buffer, want);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        data.append(buffer, static_cast<std::size_t>(n));
    }
    return data;
}

bool WriteAll(int fd, std::string_view data, std::size_t& written) {
    written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, std::string_view data) {
    std::size_t written = 0;
    return WriteAll(fd, data, written);
}

}  // namespace os
