// Operators of a team that share one program folder, each under an account of their own: a forked child
// becomes another user. Only a test running as root can do so; elsewhere the caller skips with the reason.
#pragma once

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace testuser {

// IDs no account of the machine is expected to use.
inline constexpr gid_t kTeam = 47110;       // the group that owns the shared program folder
inline constexpr uid_t kOperatorA = 47111;  // members of the team
inline constexpr uid_t kOperatorB = 47112;
inline constexpr uid_t kOutsider = 47113;  // may read the folder, not a member of the team
inline constexpr gid_t kOutsiders = 47114;

inline bool CanSwitch() {
    return ::geteuid() == 0;
}

inline constexpr const char* kCannotSwitch = "needs root to run a child as another user";

// Makes `folder` the team's: owned by operator A and the team, group-writable and setgid, as the README tells
// an administrator to set one up.
inline bool ShareWithTeam(const std::string& folder) {
    return ::chown(folder.c_str(), kOperatorA, kTeam) == 0 && ::chmod(folder.c_str(), 02775) == 0;
}

// The same for a whole tree, as an administrator sets up a folder in use for a team: its folders as
// ShareWithTeam, its files given to operator A and the team, with the group's write permission added. A link
// in it is left as it is, and so is what it names (a program of the build the test links to).
inline bool ShareTreeWithTeam(const std::string& root) {
    bool ok = ShareWithTeam(root);
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root, ec)) {
        if (e.is_symlink()) {
            continue;
        }
        const std::string path = e.path().string();
        struct stat st {};
        ok = ok && (e.is_directory()
                        ? ShareWithTeam(path)
                        : ::chown(path.c_str(), kOperatorA, kTeam) == 0 && ::stat(path.c_str(), &st) == 0 &&
                              ::chmod(path.c_str(), (st.st_mode & 07777) | S_IWGRP) == 0);
    }
    return ok && !ec;
}

// In a forked child: becomes `uid` (a member of the team, or the outsider) with umask 002 and a private
// runtime folder of its own under `base` (made here, before the switch). False when any step fails.
inline bool Become(uid_t uid, const std::string& base) {
    const bool member = uid != kOutsider;
    const gid_t gid = member ? kTeam : kOutsiders;
    const std::string runtime = base + "/run-" + std::to_string(uid);
    ::mkdir(runtime.c_str(), 0700);
    if (::chown(runtime.c_str(), uid, gid) != 0 || ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1) != 0) {
        return false;
    }
    const std::vector<gid_t> groups{gid};
    if (::setgroups(groups.size(), groups.data()) != 0 || ::setresgid(gid, gid, gid) != 0 ||
        ::setresuid(uid, uid, uid) != 0) {
        return false;
    }
    ::umask(002);
    return true;
}

}  // namespace testuser
