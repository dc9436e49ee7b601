#include "platform/os/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string_view>

#include "platform/os/FileOpen.h"

namespace os {

namespace {

// The umask as /proc reports it; nothing where it cannot be read.
bool ReadUmask(mode_t& mask) {
    std::ifstream status("/proc/self/status");
    std::string line;
    constexpr std::string_view kKey = "Umask:";
    while (std::getline(status, line)) {
        if (line.starts_with(kKey)) {
            mask = static_cast<mode_t>(std::strtoul(line.c_str() + kKey.size(), nullptr, 8)) & 0777;
            return true;
        }
    }
    return false;
}

// False (errno EPERM) when the name stands in a sticky folder (one every user may write, whose entries only
// their owners may rename or remove) and is neither this user's nor in a folder of this user's: the rename or
// removal would be refused midway, after other files of the same change had gone. True when nothing stands
// there.
bool MayTakeName(const WalkedName& name) {
    struct stat entry {};
    if (::fstatat(name.Folder(), name.Name().c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
        return true;
    }
    struct stat parent {};
    if (::fstat(name.Folder(), &parent) != 0 || (parent.st_mode & S_ISVTX) == 0) {
        return true;
    }
    const uid_t user = ::geteuid();
    if (user == 0 || entry.st_uid == user || parent.st_uid == user) {
        return true;
    }
    errno = EPERM;
    return false;
}

bool Failed(int error) {
    errno = error;
    return false;
}

}  // namespace

mode_t NewFileMode() {
    mode_t mask = 0;
    if (!ReadUmask(mask)) {
        // A kernel without the field: set and put back at once.
        mask = ::umask(022);
        ::umask(mask);
    }
    return kNewFileMode & ~mask;
}

bool MayReplace(const WalkedName& name) {
    if (!name.Ok()) {
        return MayWrite(name);
    }
    return MayTakeName(name) && MayWrite(name);
}

bool MayReplace(const std::string& path) {
    return MayReplace(WalkedName(path));
}

bool MayWrite(const WalkedName& name) {
    if (!name.Ok()) {
        // No folder there: nothing stands at the name either (a new file then fails to be made).
        return errno == ENOENT;
    }
    if (name.Name().empty()) {
        return Failed(EISDIR);
    }
    // A link at the name counts by what it names, and is followed only as the door follows it.
    const UniqueFd at(OpenInPlaceAt(name.Folder(), name.Name(), O_PATH));
    struct stat st {};
    if (!at.Ok()) {
        // Nothing there, or a link that names nothing: the new file takes the name.
        return errno == ENOENT;
    }
    if (::fstat(at.Get(), &st) != 0) {
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        return Failed(EISDIR);
    }
    if (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0) {
        return Failed(EACCES);
    }
    return AccessOf(at.Get(), W_OK) == 0;
}

bool MayWrite(const std::string& path) {
    const WalkedName name(path);
    return MayWrite(name);
}

bool ReplaceFile(const WalkedName& from, const WalkedName& to) {
    if (!from.Ok() || !MayReplace(to) || !to.Ok()) {
        return false;
    }
    return ::renameat(from.Folder(), from.Name().c_str(), to.Folder(), to.Name().c_str()) == 0;
}

bool ReplaceFile(const std::string& from, const std::string& to) {
    return ReplaceFile(WalkedName(from), WalkedName(to));
}

bool RemoveFile(const WalkedName& name) {
    struct stat st {};
    if (!name.Ok()) {
        // No folder there, so no file either.
        return errno == ENOENT;
    }
    if (name.Name().empty()) {
        return Failed(EISDIR);
    }
    if (::fstatat(name.Folder(), name.Name().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT;
    }
    if (!MayReplace(name)) {
        return false;
    }
    return ::unlinkat(name.Folder(), name.Name().c_str(), 0) == 0 || errno == ENOENT;
}

bool RemoveFile(const std::string& path) {
    return RemoveFile(WalkedName(path));
}

bool LinkFile(const WalkedName& from, const WalkedName& to) {
    return from.Ok() && to.Ok() &&
           ::linkat(from.Folder(), from.Name().c_str(), to.Folder(), to.Name().c_str(), 0) == 0;
}

bool MakeFolder(const WalkedName& name) {
    if (!name.Ok()) {
        return false;
    }
    if (name.Name().empty()) {
        // The root folder.
        return true;
    }
    if (::mkdirat(name.Folder(), name.Name().c_str(), kNewFolderMode) == 0) {
        return true;
    }
    // Already there: a folder, or a link the door follows to one.
    return errno == EEXIST && UniqueFd(OpenFolderInPlaceAt(name.Folder(), name.Name())).Ok();
}

bool MakeFolder(const std::string& path) {
    // "folder/" names the folder itself.
    std::string folder = path;
    while (folder.size() > 1 && folder.ends_with('/')) {
        folder.pop_back();
    }
    return MakeFolder(WalkedName(folder));
}

}  // namespace os
