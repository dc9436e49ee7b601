// The program's own SQLite file layer: SQLite's unix file layer behind the door of shared folders
// (os::OpenInPlace), registered under a name of its own and never as the default, so that SQLite's own layer
// stays as it is for anything else in the process. Every database file of the program is reached by one walk
// of its folder that follows a link only when it is this user's or root's; its journal and super-journals are
// then found in that walked folder, never by a name the kernel resolves again. A
// journal names only the files of the database it belongs to: a super-journal is taken for one only where it
// has the form SQLite gives the super-journals of this program's commits (a database's name, "-mj" and nine
// hex digits) in the same walked folder, and the journals listed in it only where they are journals in that
// folder; any other name counts as a file that is not there. The journals and super-journals SQLite only
// reads are opened by the door itself and read by the layer; every other file is opened by the unix layer
// with O_NONBLOCK and kept only where it is a regular file, so that a named pipe swapped in at any name is
// never waited on. No file it makes takes a set-id, sticky or execute bit, nor a mode wider than a new file
// of this user's. A database in WAL mode is refused (the layer has no shared memory). Internal to
// platform/sql.
#pragma once

#include <sqlite3.h>

#include <string>

namespace sql {

// The name the program's connections open their files through. The layer is registered with SQLite by the
// first call (whichever thread makes it); nullptr when the SQLite in use does not let it be set up, in which
// case no database file may be touched. A test may put a layer of its own over it under the same name.
const char* FileLayer();

// Why the layer last refused to name or open a file on this thread since the last call (an errno value:
// EACCES for another user's link or anything but a regular file, ENOENT for a missing file, ...); 0 when it
// refused nothing.
int TakeRefusal();

// True when `inUse`, the unix layer's system call `call`, is the layer's own stand-in for it: it acts only on
// the opens the layer makes through the unix layer, and calls SQLite's own unchanged for every other.
bool PassesThrough(const char* call, sqlite3_syscall_ptr inUse);

// The full name of a database of the connection `db` in WAL mode (which the layer refuses: SQLite cannot
// open it through the layer), or nothing.
std::string InWalMode(sqlite3* db);

}  // namespace sql
