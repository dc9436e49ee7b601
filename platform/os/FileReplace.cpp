#include "platform/os/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string_view>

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

// False (errno EPERM) when the name `path` stands in a sticky folder (one every user may write, whose
// entries only their owners may rename or remove) and is neither this user's nor in a folder of this user's:
// the rename or removal would be refused midway, after other files of the same change had gone. True when
// nothing stands there.
bool MayTakeName(const std::string& path) {
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0) {
        return true;
    }
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct stat parent {};
    if (::stat(folder.c_str(), &parent) != 0 || (parent.st_mode & S_ISVTX) == 0) {
        return true;
    }
    const uid_t user = ::geteuid();
    if (user == 0 || entry.st_uid == user || parent.st_uid == user) {
        return true;
    }
    errno = EPERM;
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

bool MayReplace(const std::string& path) {
    return MayTakeName(path) && MayWrite(path);
}

bool MayWrite(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // Nothing there, or a link that names nothing: the new file takes the name.
        return errno == ENOENT;
    }
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        errno = EACCES;
        return false;
    }
    if ((st.st_mode & 0222) == 0) {
        errno = EACCES;
        return false;
    }
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

bool ReplaceFile(const std::string& from, const std::string& to) {
    if (!MayReplace(to)) {
        return false;
    }
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool RemoveFile(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return errno == ENOENT;
    }
    if (!MayReplace(path)) {
        return false;
    }
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool MakeFolder(const std::string& path) {
    if (::mkdir(path.c_str(), kNewFolderMode) == 0) {
        return true;
    }
    struct stat st {};
    return errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace os
