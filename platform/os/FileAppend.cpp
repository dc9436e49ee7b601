#include "platform/os/FileAppend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <iterator>
#include <limits>
#include <utility>

#include "platform/os/FileOpen.h"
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

// Written::NoRoom when the last call failed for want of room (errno), else `otherwise`.
Written NoRoomOr(Written otherwise) {
    return errno == ENOSPC || errno == EDQUOT || errno == EFBIG ? Written::NoRoom : otherwise;
}

// The folder of `path` ("." for a bare name, "/" for a file of the root) and the file's name.
std::pair<std::string, std::string> FolderAndName(const std::string& path) {
    auto [folder, name] = SplitPath(path);
    return {folder.empty() ? "." : std::move(folder), std::move(name)};
}

// The lock that every append and rewrite of the log at `path` takes: ".<log name>.lock" beside it, the
// writers' lock of all who may write the log (of its folder, while the log is not there yet), so that two
// users sharing a program folder exclude each other and one who may only read the log can never hold up its
// writers, as it could with a lock on the log itself.
class LogLock {
  public:
    explicit LogLock(const std::string& path) : lock_(SharedPathOf(path), GuardedOf(path)) {}

    // Takes the lock, trying again every kLockRetryMs while another program holds it, for up to kLockWaitMs
    // when `wait` is Patient, or once; false when that time passes or no lock can be had.
    bool Take(LockWait wait) { return lock_.Take(wait == LockWait::Patient ? kLockWaitMs : 0, kLockRetryMs); }
    // What a write that could not Take the lock did: nothing, and whether that was for another holder.
    Written NotTaken() const { return lock_.HeldByAnother() ? Written::LockHeld : Written::No; }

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

// What `fd` holds, when it is no more than `limit` bytes; nothing, with errno EFBIG, when it is more (told by
// its size, or by a read that goes past `limit` where the file grew meanwhile), or when a read fails.
std::optional<std::string> ReadBounded(int fd, std::size_t limit) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return std::nullopt;
    }
    if (static_cast<std::uintmax_t>(st.st_size) > limit) {
        errno = EFBIG;
        return std::nullopt;
    }
    std::optional<std::string> data =
        ReadAll(fd, limit == std::numeric_limits<std::size_t>::max() ? limit : limit + 1);
    if (data && data->size() > limit) {
        errno = EFBIG;
        return std::nullopt;
    }
    return data;
}

// The last `bytes` bytes of what `fd` holds, and whether they are all of it; nothing when a read fails.
std::optional<std::pair<std::string, bool>> ReadEnd(int fd, std::size_t bytes) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return std::nullopt;
    }
    const auto size = static_cast<std::uintmax_t>(st.st_size);
    const off_t from = size > bytes ? static_cast<off_t>(size - bytes) : 0;
    if (::lseek(fd, from, SEEK_SET) != from) {
        return std::nullopt;
    }
    std::optional<std::string> data = ReadAll(fd, bytes);
    if (!data) {
        return std::nullopt;
    }
    return std::pair{std::move(*data), from == 0};
}

// WriteAndRename in the folder already walked to `target`.
bool WriteAndRename(const WalkedName& target, std::string_view data, std::optional<mode_t> mode) {
    // Refused before anything is written: a file this user may not write stays as it is.
    if (!MayReplace(target)) {
        return false;
    }
    TempFile work(target);
    return work.Ok() && work.WriteAndClose(data, mode) && work.Replace(target);
}

}  // namespace

bool WriteAndRename(const std::string& path, std::string_view data, std::optional<mode_t> mode) {
    return WriteAndRename(WalkedName(path), data, mode);
}

Appended AppendEntries(const std::string& path, const std::vector<std::string_view>& entries, LockWait wait) {
    // The lock is held from taking the length to the cut-back, so that the length is the end of every other
    // append before this one, of this process or another, and none comes in between. The log is opened only
    // under it: an append that waited while a rewrite put a new file in place writes to the new one.
    // A log this user may not write takes no entry (nor a lock that others would then find in its way). An
    // append replaces nothing: another user's log in a sticky folder takes it all the same.
    const WalkedName log(path);
    if (!MayWrite(log)) {
        return {Written::No, 0};
    }
    LogLock lock(path);
    if (!lock.Take(wait)) {
        return {lock.NotTaken(), 0};
    }
    UniqueFd fd(OpenInPlaceAt(log.Folder(), log.Name(), O_WRONLY | O_CREAT | O_APPEND, kNewFileMode));
    struct stat before {};
    if (!fd.Ok() || ::fstat(fd.Get(), &before) != 0) {
        return {NoRoomOr(Written::No), 0};
    }
    // One write of them all, joined only once the lock is had.
    std::vector<std::size_t> ends;
    ends.reserve(entries.size());
    std::string joined;
    for (const std::string_view entry : entries) {
        ends.push_back((ends.empty() ? 0 : ends.back()) + entry.size());
    }
    if (entries.size() > 1) {
        joined.reserve(ends.back());
        for (const std::string_view entry : entries) {
            joined += entry;
        }
    }
    const std::string_view bytes = entries.size() == 1 ? entries.front() : std::string_view(joined);
    std::size_t written = 0;
    if (!WriteAll(fd.Get(), bytes, written)) {
        const Written failed = NoRoomOr(Written::No);
        // What went in of the entry that did not fit goes again; the entries before it stay.
        const auto whole = std::upper_bound(ends.begin(), ends.end(), written);
        const std::size_t kept = whole == ends.begin() ? 0 : *std::prev(whole);
        if (kept < written) {
            // Nothing more can be done when even this fails; the caller hears of the failure all the same.
            [[maybe_unused]] const int cut = ::ftruncate(fd.Get(), before.st_size + static_cast<off_t>(kept));
        }
        return {failed, static_cast<std::size_t>(whole - ends.begin())};
    }
    // A full disk may show only at the close, and then nothing tells what of it the disk kept.
    if (::close(fd.Release()) != 0) {
        return {NoRoomOr(Written::No), 0};
    }
    return {Written::Yes, entries.size()};
}

Written AppendWhole(const std::string& path, std::string_view bytes, LockWait wait) {
    return AppendEntries(path, {bytes}, wait).written;
}

bool AppendWhole(const std::string& path, std::string_view bytes) {
    return AppendWhole(path, bytes, LockWait::Patient) == Written::Yes;
}

namespace {

// RewriteWhole and RewriteEnd: `rewrite` makes the new content of what `read` gives of the open file.
Written Rewrite(const std::string& path, const std::function<std::optional<std::string>(int fd)>& rewrite,
                LockWait wait) {
    // The read, the new file and the rename all act in the one folder walked here. A file this user may not
    // write is neither read for a rewrite nor locked.
    const WalkedName log(path);
    if (!MayReplace(log)) {
        return Written::No;
    }
    LogLock lock(path);
    if (!lock.Take(wait)) {
        return lock.NotTaken();
    }
    const UniqueFd fd(OpenInPlaceAt(log.Folder(), log.Name(), O_RDONLY));
    if (!fd.Ok()) {
        return Written::No;
    }
    // What a killed rewrite left goes while no other rewrite can be writing.
    const auto [folder, name] = FolderAndName(path);
    RemoveStaleWriterFiles(folder, name + ".");
    struct stat held {};
    if (::fstat(fd.Get(), &held) != 0) {
        return Written::No;
    }
    const std::optional<std::string> data = rewrite(fd.Get());
    // Renamed while the lock is still held: an append waiting for it then opens the new file. The old file
    // may be another member's, put there with any mode: the new one takes only those of its read and write
    // bits that a new file of this user's has (TempFile::WriteAndClose), so that nothing this user writes
    // becomes a program another can run, least of all one that runs as this user, nor open to more users
    // than his umask lets a file of his be.
    return data && WriteAndRename(log, *data, held.st_mode) ? Written::Yes : Written::No;
}

}  // namespace

Written RewriteWhole(const std::string& path,
                     const std::function<std::optional<std::string>(const std::string&)>& rewrite,
                     std::size_t limit, LockWait wait) {
    return Rewrite(
        path,
        [&](int fd) {
            const std::optional<std::string> old = ReadBounded(fd, limit);
            return old ? rewrite(*old) : std::nullopt;
        },
        wait);
}

Written RewriteEnd(const std::string& path,
                   const std::function<std::optional<std::string>(const std::string&, bool whole)>& rewrite,
                   std::size_t bytes, LockWait wait) {
    return Rewrite(
        path,
        [&](int fd) {
            const auto end = ReadEnd(fd, bytes);
            return end ? rewrite(end->first, end->second) : std::nullopt;
        },
        wait);
}

bool RewriteWhole(const std::string& path,
                  const std::function<std::optional<std::string>(const std::string&)>& rewrite,
                  std::size_t limit) {
    return RewriteWhole(path, rewrite, limit, LockWait::Patient) == Written::Yes;
}

std::optional<std::string> ReadEnd(const std::string& path, std::size_t bytes) {
    const UniqueFd fd(OpenInPlace(path, O_RDONLY));
    if (!fd.Ok()) {
        return std::nullopt;
    }
    auto end = ReadEnd(fd.Get(), bytes);
    return end ? std::optional(std::move(end->first)) : std::nullopt;
}

std::optional<std::string> ReadWhole(const std::string& path, std::size_t limit) {
    const UniqueFd fd(OpenInPlace(path, O_RDONLY));
    return fd.Ok() ? ReadBounded(fd.Get(), limit) : std::nullopt;
}

}  // namespace os
