#include "platform/os/FileAppend.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <utility>

#include "platform/os/Clock.h"
#include "platform/os/FileReplace.h"
#include "platform/os/WriterFile.h"
#include "platform/os/WritersLock.h"

namespace os {

namespace {

// How long an append or a rewrite waits for the lock of its log. Another program holds it for one line or one
// trim; one that keeps it longer than this is stuck, and the caller then hears of a failure as on a full disk
// rather than the program waiting for ever.
constexpr int kLockWaitMs = 10000;
// How often a waiting append or rewrite tries the lock again.
constexpr int kLockRetryMs = 1;

// Writes what it can of `data`, counting the bytes the file took in `written`; false like WriteAll.
bool WriteCounting(int fd, std::string_view data, std::size_t& written) {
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

std::optional<std::string> ReadAll(int fd) {
    std::string data;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return std::nullopt;
        }
        if (n == 0) {
            return data;
        }
        data.append(buffer, static_cast<std::size_t>(n));
    }
}

// The folder of `path` ("." for a bare name, "/" for a file of the root) and the file's name.
std::pair<std::string, std::string> FolderAndName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    return {folder, path.substr(slash + 1)};
}

// The lock that every append and rewrite of the log at `path` takes: ".<log name>.lock" beside it, the
// writers' lock of all who may write the log (of its folder, while the log is not there yet), so that two
// users sharing a program folder exclude each other and one who may only read the log can never hold up its
// writers, as it could with a lock on the log itself.
class LogLock {
  public:
    explicit LogLock(const std::string& path) : lock_(SharedPathOf(path), GuardedOf(path)) {}

    // Takes the lock, trying again every kLockRetryMs while another program holds it, for up to kLockWaitMs;
    // false when that time passes or no lock can be had.
    bool Take() { return lock_.Take(kLockWaitMs, kLockRetryMs); }

  private:
    static std::string SharedPathOf(const std::string& path) {
        const auto [folder, name] = FolderAndName(path);
        return folder + "/." + name + ".lock";
    }
    static std::string GuardedOf(const std::string& path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 ? path : FolderAndName(path).first;
    }

    WritersLock lock_;
};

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
    // "<process id>", or "<process id>-<n>" where the first name a writer tried was taken.
    std::string_view digits = tag.substr(dot + 1);
    if (const std::size_t dash = digits.find('-'); dash != std::string_view::npos) {
        const std::string_view n = digits.substr(dash + 1);
        if (n.empty() || !std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return std::nullopt;
        }
        digits = digits.substr(0, dash);
    }
    if (digits.empty() || digits.front() == '0' ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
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

bool WriteAll(int fd, std::string_view data) {
    std::size_t written = 0;
    return WriteCounting(fd, data, written);
}

bool WriteAndRename(const std::string& path, std::string_view data, std::optional<mode_t> mode) {
    // Refused before anything is written: a file this user may not write stays as it is.
    if (!MayReplace(path)) {
        return false;
    }
    TempFile work(path);
    return work.Ok() && work.WriteAndClose(data, mode) && work.Replace(path);
}

bool AppendWhole(const std::string& path, std::string_view bytes) {
    // The lock is held from taking the length to the cut-back, so that the length is the end of every other
    // append before this one, of this process or another, and none comes in between. The log is opened only
    // under it: an append that waited while a rewrite put a new file in place writes to the new one.
    // A log this user may not write takes no entry (nor a lock that others would then find in its way).
    if (!MayReplace(path)) {
        return false;
    }
    LogLock lock(path);
    if (!lock.Take()) {
        return false;
    }
    const int fd = OpenInPlace(path, O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK, kNewFileMode);
    if (fd < 0) {
        return false;
    }
    struct stat before {};
    if (::fstat(fd, &before) != 0) {
        ::close(fd);
        return false;
    }
    std::size_t written = 0;
    const bool ok = WriteCounting(fd, bytes, written);
    if (!ok && written > 0 && S_ISREG(before.st_mode)) {
        // Nothing more can be done when even this fails; the caller hears of the failure all the same.
        [[maybe_unused]] const int cut = ::ftruncate(fd, before.st_size);
    }
    return ::close(fd) == 0 && ok;
}

bool RewriteWhole(const std::string& path,
                  const std::function<std::optional<std::string>(const std::string&)>& rewrite) {
    // A file this user may not write is neither read for a rewrite nor locked.
    if (!MayReplace(path)) {
        return false;
    }
    LogLock lock(path);
    if (!lock.Take()) {
        return false;
    }
    const int fd = OpenInPlace(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    // What a killed rewrite left goes while no other rewrite can be writing.
    const auto [folder, name] = FolderAndName(path);
    RemoveStaleWriterFiles(folder, name + ".");
    struct stat held {};
    bool replaced = false;
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode)) {
        const std::optional<std::string> old = ReadAll(fd);
        const std::optional<std::string> data = old ? rewrite(*old) : std::nullopt;
        // Renamed while the lock is still held: an append waiting for it then opens the new file.
        replaced = data && WriteAndRename(path, *data, held.st_mode & 07777);
    }
    ::close(fd);
    return replaced;
}

std::optional<std::string> ReadWhole(const std::string& path) {
    const int fd = OpenInPlace(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat st {};
    std::optional<std::string> data;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        data = ReadAll(fd);
    }
    ::close(fd);
    return data;
}

std::string WriterTag() {
    return HostName() + "." + std::to_string(::getpid());
}

std::size_t RemoveStaleWriterFiles(const std::string& folder, std::string_view prefix) {
    const std::string one(prefix);
    return RemoveStaleWriterFiles(folder, std::span<const std::string>(&one, 1));
}

std::size_t RemoveStaleWriterFiles(const std::string& folder, std::span<const std::string> prefixes) {
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

}  // namespace os
