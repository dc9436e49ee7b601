#include "platform/sql/FileDoor.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "platform/os/FileOpen.h"
#include "platform/os/FileReplace.h"

namespace sql {

namespace {

// The most a file SQLite makes may carry: read and write, never a set-id, sticky or execute bit, whatever
// mode it takes over from the database.
constexpr mode_t kFileBits = 0666;

// The system's own devices SQLite opens by name (its randomness, and what fills a low descriptor number so
// that a database never gets one of the standard streams'): they lie in no shared folder.
bool IsSystemDevice(const char* path) {
    return std::strcmp(path, "/dev/urandom") == 0 || std::strcmp(path, "/dev/null") == 0;
}

// The entry at `path` itself, never followed (O_PATH), with its stat in `st`: -1 with EACCES when it is a
// link of a user whose links are not followed, so that nobody turns the name into one of his choosing.
int EntryAt(const char* path, struct stat& st) {
    const os::WalkedName entry(path);
    if (!entry.Ok()) {
        return -1;
    }
    os::UniqueFd at(::openat(entry.Folder(), entry.Name().c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!at.Ok() || ::fstatat(at.Get(), "", &st, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) != 0) {
        return -1;
    }
    if (S_ISLNK(st.st_mode) && !os::IsTrustedLinkOwner(st.st_uid)) {
        errno = EACCES;
        return -1;
    }
    return at.Release();
}

// What `path` leads to, a file or a folder, opened only to look at it (O_PATH) by the door's walk.
int ObjectAt(const char* path) {
    const int fd = os::OpenInPlace(path, O_PATH);
    return fd >= 0 || errno != EISDIR ? fd : os::OpenFolderInPlace(path);
}

// A folder opened for reading, as SQLite opens a database's folder to sync it after a file there was made
// or removed.
int OpenFolder(const char* path) {
    const os::UniqueFd folder(os::OpenFolderInPlace(path));
    return folder.Ok() ? ::openat(folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
}

int Open(const char* path, int flags, int mode) {
    if (IsSystemDevice(path)) {
        return ::open(path, flags, mode);
    }
    const int fd = os::OpenInPlace(path, flags, static_cast<mode_t>(mode) & kFileBits);
    // A folder opens as open(2) opens it: for reading, and where nothing is to be made.
    if (fd >= 0 || errno != EISDIR || (flags & (O_ACCMODE | O_CREAT)) != O_RDONLY) {
        return fd;
    }
    return OpenFolder(path);
}

int Unlink(const char* path) {
    const os::WalkedName entry(path);
    return entry.Ok() ? ::unlinkat(entry.Folder(), entry.Name().c_str(), 0) : -1;
}

int Stat(const char* path, struct stat* st) {
    const os::UniqueFd at(ObjectAt(path));
    return at.Ok() ? ::fstat(at.Get(), st) : -1;
}

int Lstat(const char* path, struct stat* st) {
    const os::UniqueFd at(EntryAt(path, *st));
    return at.Ok() ? 0 : -1;
}

// Reads only the link whose owner EntryAt checked, through the same descriptor.
ssize_t Readlink(const char* path, char* buffer, size_t size) {
    struct stat st {};
    const os::UniqueFd at(EntryAt(path, st));
    if (!at.Ok()) {
        return -1;
    }
    if (!S_ISLNK(st.st_mode)) {
        errno = EINVAL;
        return -1;
    }
    return ::readlinkat(at.Get(), "", buffer, size);
}

int Access(const char* path, int mode) {
    const os::UniqueFd at(ObjectAt(path));
    return at.Ok() ? os::AccessOf(at.Get(), mode) : -1;
}

// SQLite gives a journal the database's mode, which may be another member's, open to everyone: the journal
// keeps only the read and write bits a new file of this user's has.
int Fchmod(int fd, mode_t mode) {
    return ::fchmod(fd, mode & kFileBits & os::NewFileMode());
}

template <typename Call>
sqlite3_syscall_ptr Syscall(Call* call) {
    return reinterpret_cast<sqlite3_syscall_ptr>(call);
}

bool Install() {
    sqlite3_vfs* const unixVfs = sqlite3_vfs_find("unix");
    if (unixVfs == nullptr || unixVfs->iVersion < 3) {
        return false;
    }
    const std::pair<const char*, sqlite3_syscall_ptr> calls[] = {
        {"open", Syscall(&Open)},     {"unlink", Syscall(&Unlink)},     {"stat", Syscall(&Stat)},
        {"lstat", Syscall(&Lstat)},   {"readlink", Syscall(&Readlink)}, {"access", Syscall(&Access)},
        {"fchmod", Syscall(&Fchmod)},
    };
    return std::all_of(std::begin(calls), std::end(calls), [&](const auto& call) {
        return unixVfs->xSetSystemCall(unixVfs, call.first, call.second) == SQLITE_OK;
    });
}

}  // namespace

bool UseFileDoor() {
    static const bool installed = Install();
    return installed;
}

}  // namespace sql
