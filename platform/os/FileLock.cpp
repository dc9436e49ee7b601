#include "platform/os/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "platform/os/Clock.h"
#include "platform/os/FileOpen.h"
#include "platform/os/FileReplace.h"

namespace os {

namespace {

// A lock file is opened through the door of every file in a shared folder, which never waits on what another
// user may have put at the path (a named pipe would hold the open until someone opened its other end) and
// opens nothing but a regular file; a link at the lock's own name is never followed.
constexpr int kOpenFlags = O_NOFOLLOW;

// The extended attribute that holds a file's access ACL.
constexpr const char* kAccessAcl = "system.posix_acl_access";

// The permissions of the lock of those who may write a file or folder of mode `guarded`: read and write for
// each class (owner, group, others) that may write it and that a new file of this user's (of mode `newFile`)
// gives both, nothing for the rest. Never both or one: a class that could only read the lock could hold a
// read lock against the writers.
mode_t WritersLockMode(mode_t guarded, mode_t newFile) {
    mode_t mode = 0;
    for (const mode_t readWrite : {mode_t{0600}, mode_t{0060}, mode_t{0006}}) {
        if ((guarded & readWrite & 0222) != 0 && (newFile & readWrite) == readWrite) {
            mode |= readWrite;
        }
    }
    return mode;
}

// A write lock on the whole file, held by the open file description (not the process, so two objects of one
// process exclude each other, as flock does) and dropped when it closes.
bool SetWriteLock(int fd, bool wait) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    int r;
    do {
        r = fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl);
    } while (r != 0 && errno == EINTR);
    return r == 0;
}

void ClearWriteLock(int fd) {
    struct flock fl {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fcntl(fd, F_OFD_SETLK, &fl);
}

// The access ACL of the open file as the kernel stores it: a version, then entries of a tag, permissions and
// an ID. Empty when it has none beyond its mode bits.
std::string AccessAcl(int fd) {
    const ssize_t size = fgetxattr(fd, kAccessAcl, nullptr, 0);
    if (size <= 0) {
        return {};
    }
    std::string acl(static_cast<std::size_t>(size), '\0');
    const ssize_t read = fgetxattr(fd, kAccessAcl, acl.data(), acl.size());
    acl.resize(read > 0 ? static_cast<std::size_t>(read) : 0);
    return acl;
}

// True when the file's ACL gives some named user or group access beyond the owner, group and others of its
// mode; also when an ACL that is there cannot be read through.
bool HasNamedAclEntries(int fd) {
    constexpr std::size_t kHeader = 4;
    constexpr std::size_t kEntry = 8;
    constexpr std::uint16_t kNamedUser = 0x02;
    constexpr std::uint16_t kNamedGroup = 0x08;
    const std::string acl = AccessAcl(fd);
    if (acl.empty()) {
        return false;
    }
    if (acl.size() < kHeader || (acl.size() - kHeader) % kEntry != 0) {
        return true;
    }
    for (std::size_t at = kHeader; at < acl.size(); at += kEntry) {
        std::uint16_t tag = 0;
        std::memcpy(&tag, acl.data() + at, sizeof tag);
        if (tag == kNamedUser || tag == kNamedGroup) {
            return true;
        }
    }
    return false;
}

// Takes away the file's access ACL, leaving its mode bits alone to say who may open it.
bool DropNamedAclEntries(int fd) {
    return !HasNamedAclEntries(fd) || fremovexattr(fd, kAccessAcl) == 0 || errno == ENODATA;
}

// True for what a lock file is: a regular, empty file of one name.
bool IsLockFile(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_size == 0 && st.st_nlink == 1;
}

}  // namespace

FileLock::FileLock(std::string path) : path_(std::move(path)) {}

FileLock::FileLock(std::string path, std::string guarded)
    : path_(std::move(path)), guarded_(std::move(guarded)), forWriters_(true) {}

FileLock::~FileLock() {
    Unlock();
    if (fd_ >= 0) {
        close(fd_);
    }
}

bool FileLock::Open() {
    if (fd_ >= 0) {
        return true;
    }
    if (path_.empty()) {
        return false;
    }
    if (forWriters_) {
        return OpenForWriters();
    }
    fd_ = OpenInPlace(path_, O_RDWR | O_CREAT | kOpenFlags, 0600);
    return fd_ >= 0;
}

bool FileLock::OpenForWriters() {
    noLockFile_ = false;
    struct stat guarded {};
    // What it guards is looked at as the door finds it: another user's link does not choose the permissions.
    const UniqueFd found(OpenInPlace(guarded_, O_PATH));
    if (!found.Ok() || fstat(found.Get(), &guarded) != 0 ||
        faccessat(found.Get(), "", W_OK, AT_EACCESS | AT_EMPTY_PATH) != 0) {
        return false;
    }
    // Never open to more than a new file of this user's: what it guards may be another member's file open
    // to everyone.
    const mode_t mode = WritersLockMode(guarded.st_mode, NewFileMode());
    if (mode == 0) {
        return false;
    }
    bool made = false;
    // The lock's folder is walked once: a lock made here and then refused is removed in that same folder.
    const WalkedName name(path_);
    // Open for writing only: the write lock needs no more, and a lock file that an administrator opened to
    // the team with "g+w" alone serves the team all the same.
    int fd = name.Ok()
                 ? OpenInPlaceAt(name.Folder(), name.Name(), O_WRONLY | O_CREAT | O_EXCL | kOpenFlags, mode)
                 : -1;
    struct stat madeFile {};
    if (fd >= 0) {
        made = fstat(fd, &madeFile) == 0;
        // Of the group of what it guards (a setgid folder gives it anyway), and exactly those permissions,
        // whatever a folder's default ACL gave. Root makes it the guarded file's owner's too, so that owner
        // can open it.
        [[maybe_unused]] const int owned =
            fchown(fd, geteuid() == 0 ? guarded.st_uid : static_cast<uid_t>(-1), guarded.st_gid);
    } else if (errno == EEXIST) {
        // A lock file that is there but this user may not open (one an earlier build left owner-only) is
        // no reason for a lock of this user's own: the other writers would not see it.
        fd = OpenInPlaceAt(name.Folder(), name.Name(), O_WRONLY | kOpenFlags);
    } else if (errno == EACCES || errno == EPERM || errno == EROFS) {
        // The folder takes no new file from this user: no writer can make the lock here.
        noLockFile_ = true;
    }
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    // A lock file holds nothing and has no other name: anything else at the lock's name (a file of the team
    // linked there, one with content) is refused, and no mode or ACL of it is ever changed.
    bool ok = fstat(fd, &st) == 0 && IsLockFile(st);
    // Every writer of what it guards, whatever anyone's umask.
    const mode_t writers = WritersLockMode(guarded.st_mode, 0666);
    const bool own = st.st_uid == geteuid();
    // This user's own lock takes what a lock made now would have. Root, who may mend another user's lock
    // (one it made for the guarded file's owner), takes away what goes beyond the writers and opens it to
    // no writer that its own umask would keep out, but never shuts out writers the lock already serves.
    const mode_t target = own ? mode : writers & (mode | (st.st_mode & 0777));
    const bool mayMend = ok && (own || geteuid() == 0);
    if (ok && mayMend && ((st.st_mode & 0777) != target || HasNamedAclEntries(fd))) {
        // Made just now in a folder whose default ACL names other users, or made while the guarded file's
        // permissions were others: the lock follows the guarded file.
        ok = DropNamedAclEntries(fd) && fchmod(fd, target) == 0 && fstat(fd, &st) == 0;
    }
    // A lock that others who may not write could open (for reading, to hold a read lock) would let them hold
    // up the writers: refused, with its permissions or its ACL naming anyone more. Another user's lock is
    // held to the writers alone, not to this user's umask: he may have made it beside his own file open to
    // everyone, and refusing it would only fail this user's entries.
    const mode_t allowed = mayMend ? target : writers;
    const bool exact = ok && (st.st_mode & 0777 & ~allowed) == 0 && !HasNamedAclEntries(fd);
    if (!exact) {
        close(fd);
        if (made) {
            // Removed only while the name is still the file made here.
            struct stat now {};
            if (fstatat(name.Folder(), name.Name().c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
                now.st_dev == madeFile.st_dev && now.st_ino == madeFile.st_ino) {
                unlinkat(name.Folder(), name.Name().c_str(), 0);
            }
            // Made here but not with the permissions asked: a file system of fixed modes, where no writer
            // can make the lock.
            noLockFile_ = ok;
        }
        return false;
    }
    fd_ = fd;
    return true;
}

bool FileLock::Take(bool wait) {
    if (locked_) {
        return true;
    }
    if (!Open()) {
        return false;
    }
    if (forWriters_) {
        locked_ = SetWriteLock(fd_, wait);
        return locked_;
    }
    int r;
    do {
        r = flock(fd_, wait ? LOCK_EX : LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    locked_ = r == 0;
    return locked_;
}

bool FileLock::Lock(int timeoutMs) {
    if (timeoutMs < 0) {
        return Take(true);
    }
    // flock has no time-out: try at short intervals until the deadline.
    return Open() && PollUntil(timeoutMs, 5, [this] { return TryLock(); });
}

void FileLock::Unlock() {
    if (locked_) {
        if (forWriters_) {
            ClearWriteLock(fd_);
        } else {
            flock(fd_, LOCK_UN);
        }
        locked_ = false;
    }
}

}  // namespace os
