// The one door through which the program opens a file in a folder that others may write too (a team's data
// folder, a backup folder), for reading and for writing alike. In such a folder any member may put a link, a
// folder of his own, a named pipe or a hard link under a name the program is about to use; none of them may
// turn an open into a read or a write of somebody else's file, nor hold the program up.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace os {

// A descriptor closed when it goes (errno kept).
class UniqueFd {
  public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            Reset(std::exchange(other.fd_, -1));
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const { return fd_; }
    bool Ok() const { return fd_ >= 0; }
    int Release() { return std::exchange(fd_, -1); }
    void Reset(int fd = -1);

  private:
    int fd_;
};

// The folder part of `path` ("" for a bare name, "/" for a name in the root) and the name after the last '/'.
std::pair<std::string, std::string> SplitPath(const std::string& path);

// True when a link of the user `owner` may be followed: this user's or root's. A link of any other user, also
// of the owner of the folder it stands in (in a team folder, often just the member who came first), is not.
bool IsTrustedLinkOwner(uid_t owner);

// Opens the file at `path` with `flags` (O_CREAT among them where it may be made, with `mode` less the
// umask), whatever another member put on the way:
// - every component of the path is walked in turn, and a link, at the name or at any folder on the way, is
//   followed only when IsTrustedLinkOwner; another user's link fails as a file that cannot be opened does
//   (errno EACCES), and so does a chain of more than a few dozen links (ELOOP). With O_NOFOLLOW a link at the
//   name itself is never followed (ELOOP);
// - only a regular file is opened, and never waited on: a named pipe, a device or a socket at the name fails
//   at once (EACCES; a folder EISDIR);
// - a file is made new (O_CREAT|O_EXCL) where nothing is there; an existing file is opened without O_CREAT,
//   so a sticky folder's rule against making another user's file lets it be written still;
// - O_TRUNC empties only the file whose identity was checked, never one swapped in meanwhile, and never a
// file
//   of more than one name (EACCES): another member may have linked somebody's private file at the name.
// With O_PATH, the object at the end (a folder or a file) is opened only to name or inspect it. The
// descriptor is close-on-exec; -1 with errno set on failure.
int OpenInPlace(const std::string& path, int flags, mode_t mode = 0666);

// The Unix socket at `path`, reached by OpenInPlace's walk (a link followed only when IsTrustedLinkOwner, at
// the name or at any folder on the way): an O_PATH descriptor of it, close-on-exec, which names that socket
// and no other whatever is put at the path afterwards. Anything else at the name fails (ENOTSOCK; another
// user's link EACCES); -1 with errno set.
int OpenSocketInPlace(const std::string& path);

// Connects `socket` (a new Unix socket of the type of the one at the name) to the socket at `path` as
// OpenSocketInPlace reaches it, through that descriptor's own entry in /proc ("/proc/self/fd/<n>"), never by
// a path the kernel resolves again: a link swapped in at the name after the walk changes nothing. 0, or -1
// with errno set.
int ConnectInPlace(int socket, const std::string& path);

// The same open of `name` in the folder `folder` (a descriptor of a folder the door walked, or AT_FDCWD):
// `name` may be a path too, walked from `folder` as OpenInPlace walks from the root.
int OpenInPlaceAt(int folder, const std::string& name, int flags, mode_t mode = 0666);

// The folder at `path` opened by the same walk (O_PATH | O_DIRECTORY), as the base of *at calls.
int OpenFolderInPlace(const std::string& path);
// The same walk from the folder `at` (a descriptor of a folder, or AT_FDCWD).
int OpenFolderInPlaceAt(int at, const std::string& path);

// A name in a folder the door walked once: the folder is held open, so that whatever acts on the name later
// (a check, an open, a rename, a remove, a new folder) acts in that folder, whatever another member puts at
// the folder's path meanwhile. Made from a path, whose folder part is walked as OpenInPlace walks it; Ok() is
// false (errno telling why) when the walk failed.
class WalkedName {
  public:
    explicit WalkedName(const std::string& path);
    WalkedName(WalkedName&&) noexcept = default;
    WalkedName& operator=(WalkedName&&) noexcept = default;

    bool Ok() const { return folder_.Ok(); }
    // The walked folder (O_PATH), the base of the *at calls.
    int Folder() const { return folder_.Get(); }
    // The last component of the path: a name in Folder().
    const std::string& Name() const { return name_; }
    // The path it was made from, for messages.
    const std::string& Path() const { return path_; }
    // Another name in the same walked folder.
    WalkedName Sibling(const std::string& name) const;

  private:
    WalkedName(UniqueFd folder, std::string name, std::string path);

    UniqueFd folder_;
    std::string name_;
    std::string path_;
};

// access(2) of the object `fd` stands for (an O_PATH descriptor or any other): 0 when this user may `mode` it
// (R_OK, W_OK, X_OK or F_OK), by the permissions as the kernel decides them; -1 with errno set when not.
int AccessOf(int fd, int mode);

// The file at `path` as a stdio stream for reading ("rb"), opened by OpenInPlace; nullptr with errno set.
std::FILE* OpenStreamInPlace(const std::string& path);

// What `fd` holds from where it stands, read to the end or up to `limit` bytes; nothing when a read fails.
std::optional<std::string> ReadAll(int fd, std::size_t limit = std::numeric_limits<std::size_t>::max());

// Writes all of `data` to `fd`, going on after short writes and interrupted calls; false at the first error
// or when the file takes nothing more.
bool WriteAll(int fd, std::string_view data);
// The same, counting in `written` the bytes the file took, also when it took only a part.
bool WriteAll(int fd, std::string_view data, std::size_t& written);

}  // namespace os
