// A VFS over the program's file layer (platform/sql/FileDoor.h) that counts the steps that change files
// (write, truncate, sync, delete) and kills the process with SIGKILL just before a chosen one: a crash at a
// known point of a real database write. The syncs are counted but not made, as a killed process loses nothing
// the kernel holds. Installed in a forked child only.
#pragma once

#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/sql/FileDoor.h"

namespace killing_vfs {

struct State {
    sqlite3_vfs* real = nullptr;
    sqlite3_vfs vfs{};
    sqlite3_io_methods methods{};
    long killAt = 0;  // 0: never
    long count = 0;
    std::vector<std::string> log;  // "<kind> <file name>" per step
};

inline State& S() {
    static State s;
    return s;
}

struct File {
    sqlite3_file base;
    sqlite3_file* real;
    std::string name;
};

inline void Step(const char* kind, const std::string& name) {
    State& s = S();
    ++s.count;
    if (s.killAt != 0 && s.count == s.killAt) {
        ::kill(::getpid(), SIGKILL);
    }
    s.log.push_back(std::string(kind) + " " + name.substr(name.rfind('/') + 1));
}

inline File* F(sqlite3_file* f) {
    return reinterpret_cast<File*>(f);
}

inline int Close(sqlite3_file* f) {
    const int rc = F(f)->real->pMethods != nullptr ? F(f)->real->pMethods->xClose(F(f)->real) : SQLITE_OK;
    F(f)->name.~basic_string();
    return rc;
}
inline int Read(sqlite3_file* f, void* buf, int n, sqlite3_int64 off) {
    return F(f)->real->pMethods->xRead(F(f)->real, buf, n, off);
}
inline int Write(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
    Step("write", F(f)->name);
    return F(f)->real->pMethods->xWrite(F(f)->real, buf, n, off);
}
inline int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    Step("truncate", F(f)->name);
    return F(f)->real->pMethods->xTruncate(F(f)->real, size);
}
inline int Sync(sqlite3_file* f, int /*flags*/) {
    Step("sync", F(f)->name);
    return SQLITE_OK;
}
inline int FileSize(sqlite3_file* f, sqlite3_int64* size) {
    return F(f)->real->pMethods->xFileSize(F(f)->real, size);
}
inline int Lock(sqlite3_file* f, int level) {
    return F(f)->real->pMethods->xLock(F(f)->real, level);
}
inline int Unlock(sqlite3_file* f, int level) {
    return F(f)->real->pMethods->xUnlock(F(f)->real, level);
}
inline int CheckReserved(sqlite3_file* f, int* out) {
    return F(f)->real->pMethods->xCheckReservedLock(F(f)->real, out);
}
inline int FileControl(sqlite3_file* f, int op, void* arg) {
    return F(f)->real->pMethods->xFileControl(F(f)->real, op, arg);
}
inline int SectorSize(sqlite3_file* f) {
    return F(f)->real->pMethods->xSectorSize(F(f)->real);
}
inline int Characteristics(sqlite3_file* f) {
    return F(f)->real->pMethods->xDeviceCharacteristics(F(f)->real);
}

inline int Open(sqlite3_vfs* /*vfs*/, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    State& s = S();
    File* file = F(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    new (&file->name) std::string(name != nullptr ? name : "");
    const int rc = s.real->xOpen(s.real, name, file->real, flags, outFlags);
    file->base.pMethods = file->real->pMethods != nullptr ? &s.methods : nullptr;
    if (file->base.pMethods == nullptr) {
        file->name.~basic_string();
    }
    return rc;
}

inline int Delete(sqlite3_vfs* /*vfs*/, const char* name, int /*syncDir*/) {
    Step("delete", name);
    return S().real->xDelete(S().real, name, 0);
}

// Puts the counting VFS in the place of the program's file layer, under its name, so that every connection of
// the program goes through it; kill before step `killAt` (0: never).
inline void Install(long killAt) {
    State& s = S();
    if (s.real == nullptr) {
        s.real = sqlite3_vfs_find(sql::FileLayer());
        sqlite3_vfs_unregister(s.real);
    }
    s.vfs = *s.real;
    s.vfs.iVersion = 1;
    s.vfs.szOsFile = static_cast<int>(sizeof(File)) + s.real->szOsFile;
    s.vfs.xOpen = Open;
    s.vfs.xDelete = Delete;
    s.methods = sqlite3_io_methods{};
    s.methods.iVersion = 1;
    s.methods.xClose = Close;
    s.methods.xRead = Read;
    s.methods.xWrite = Write;
    s.methods.xTruncate = Truncate;
    s.methods.xSync = Sync;
    s.methods.xFileSize = FileSize;
    s.methods.xLock = Lock;
    s.methods.xUnlock = Unlock;
    s.methods.xCheckReservedLock = CheckReserved;
    s.methods.xFileControl = FileControl;
    s.methods.xSectorSize = SectorSize;
    s.methods.xDeviceCharacteristics = Characteristics;
    s.killAt = killAt;
    sqlite3_vfs_register(&s.vfs, 0);
}

inline void WriteLog(const std::string& path) {
    std::ofstream out(path);
    for (const std::string& line : S().log) {
        out << line << '\n';
    }
}

}  // namespace killing_vfs
