// A member of the team changing a database of the shared folder with his own sqlite3: a forked child becomes
// that member (OtherUser.h) and runs the statements through SQLite itself, none of the program's rules.
#pragma once

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ForkedChild.h"
#include "tests/support/OtherUser.h"

namespace testuser {

// Shares the tree at `root` with the team (ShareTreeWithTeam) and makes the folder under it that the members'
// runtime folders go in; that folder, or nothing when a step failed.
inline std::string ShareWithMembers(const std::filesystem::path& root) {
    const std::string runtimes = (root / "runtimes").string();
    if (!ShareTreeWithTeam(root.string()) || !std::filesystem::create_directory(runtimes) ||
        ::chmod(runtimes.c_str(), 0777) != 0) {
        return {};
    }
    return runtimes;
}

// Runs the statements on the database at `path` as `uid` (its runtime folder under `runtimes`); 0 when each
// went through, the number that failed (each told on standard error), 98/99 when the child could not open the
// file or become the member, -1 when it did not end within `waitMs`.
inline int RunSqlAs(uid_t uid, const std::string& runtimes, const std::string& path,
                    const std::vector<std::string>& statements, int waitMs = 30000) {
    ForkedChild member([&]() -> int {
        if (!Become(uid, runtimes)) {
            return 99;
        }
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            return 98;
        }
        int failed = 0;
        for (const std::string& s : statements) {
            if (sqlite3_exec(db, s.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
                std::fprintf(stderr, "%s: %s\n", s.c_str(), sqlite3_errmsg(db));
                ++failed;
            }
        }
        sqlite3_close(db);
        return failed;
    });
    return member.Wait(waitMs);
}

}  // namespace testuser
