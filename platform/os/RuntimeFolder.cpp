/*
 * Picks a per-user folder for sockets and other runtime objects, under XDG_RUNTIME_DIR when it is
 * absolute and otherwise under /tmp with the effective user id in the name, and accepts it only if
 * it is a real directory owned by this user with no group or other permissions. SafeName turns any
 * name into one usable both as a file name there and inside a kernel object name.
 */
#include "platform/os/RuntimeFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace os {

namespace {

// Makes `path` a folder only we can enter, or checks that an existing one is such a folder.
FolderFault EnsurePrivateFolder(const std::string& path) {
    // EEXIST is accepted because the folder may remain from earlier runs; the checks that follow
    // decide whether it can be used.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        return FolderFault::CannotCreate;
    }
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {  // lstat: a symbolic link planted in /tmp is not followed
        return FolderFault::CannotCreate;
    }
    if (!S_ISDIR(st.st_mode)) {
        return FolderFault::NotAFolder;
    }
    if (st.st_uid != geteuid()) {
        return FolderFault::NotOwned;
    }
    return (st.st_mode & 077) == 0 ? FolderFault::None : FolderFault::OpenToOthers;
}

bool IsSafeChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

}  // namespace

RuntimeFolderCheck CheckRuntimeFolder() {
    RuntimeFolderCheck check;
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg != nullptr && xdg[0] == '/') {
        check.path = std::string(xdg) + "/quilmar";
    } else {
        check.path = "/tmp/quilmar-" + std::to_string(geteuid());
    }
    check.fault = EnsurePrivateFolder(check.path);
    return check;
}

std::string RuntimeFolder() {
    const RuntimeFolderCheck check = CheckRuntimeFolder();
    return check.fault == FolderFault::None ? check.path + "/" : std::string();
}

std::string RuntimePath(std::string_view name, std::string_view suffix) {
    std::string folder = RuntimeFolder();
    if (folder.empty()) {
        return {};
    }
    return folder + SafeName(name) + std::string(suffix);
}

std::string SafeName(std::string_view name) {
    constexpr std::size_t kMax = 64;
    bool safe = !name.empty() && name.size() <= kMax && name != "." && name != "..";
    for (char c : name) {
        safe = safe && IsSafeChar(c);
    }
    if (safe) {
        return std::string(name);
    }
    // Example: a 70-character name keeps its first 55 characters, unsafe ones turned to '_', then
    // '-' and eight hex digits, 64 in all; the hash of the whole name is added so that names cut
    // or changed alike mostly still differ.
    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (char c : name) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    char hashText[9];
    std::snprintf(hashText, sizeof hashText, "%08x", hash);
    std::string out;
    for (char c : name.substr(0, kMax - 9)) {
        out += IsSafeChar(c) ? c : '_';
    }
    return out + "-" + hashText;
}

std::string KernelObjectName(std::string_view name) {
    return "/quilmar-" + std::to_string(geteuid()) + "-" + SafeName(name);
}

}  // namespace os
