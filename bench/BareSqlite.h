// The bare-SQLite side of a benchmark's ratio: SQLite on its own unix file layer, as it came. The program's
// connections go through a layer of their own (platform/sql/FileDoor.h) and leave SQLite's alone; a baseline
// opens its files through "unix" by name and first makes sure that nothing in the process has put anything
// under that layer, so that a ratio never measures the program against itself. The one thing allowed there is
// the program's layer's own stand-in for two of the unix layer's system calls ("open", "fchmod"), which acts
// only on the opens the program's layer makes and calls SQLite's own unchanged for every other, the bare
// side's included.
#pragma once

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

#include "platform/sql/FileDoor.h"

inline constexpr const char* kBareSqlite = "unix";

// Ends the benchmark program with the reason unless SQLite's unix layer is the default one and each of its
// system calls is the one it came with, or the program's layer's stand-in for it.
inline void RequireBareSqlite() {
    sqlite3_vfs* const unix = sqlite3_vfs_find(kBareSqlite);
    if (unix == nullptr || sqlite3_vfs_find(nullptr) != unix) {
        std::fprintf(stderr, "bare SQLite: its unix file layer is not the default one\n");
        std::exit(1);
    }
    for (const char* call = unix->xNextSystemCall(unix, nullptr); call != nullptr;
         call = unix->xNextSystemCall(unix, call)) {
        const sqlite3_syscall_ptr inUse = unix->xGetSystemCall(unix, call);
        if (sql::PassesThrough(call, inUse)) {
            continue;
        }
        unix->xSetSystemCall(unix, call, nullptr);
        if (unix->xGetSystemCall(unix, call) != inUse) {
            std::fprintf(stderr, "bare SQLite: its unix file layer has the system call \"%s\" changed\n",
                         call);
            std::exit(1);
        }
    }
}
