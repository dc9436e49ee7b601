#include "platform/sql/FileDoor.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/os/FileOpen.h"
#include "platform/os/FileReplace.h"

namespace sql {

namespace {

constexpr const char* kLayerName = "quilmar";
// How many links a database's name may lead through, as the kernel gives up on a loop.
constexpr int kMaxLinks = 40;
constexpr std::string_view kJournal = "-journal";
constexpr std::string_view kWal = "-wal";

// A folder the door walked once, held open. A file SQLite opens in it is named to the unix layer as
// "/proc/self/fd/<fd>/<name>": the kernel takes the folder the descriptor holds and never resolves its path
// again, and the unix layer opens the name itself with O_NOFOLLOW.
struct WalkedFolder {
    os::UniqueFd fd;   // O_PATH
    std::string path;  // as the full names of the files in it begin ("/" for the root)
};
using Folder = std::shared_ptr<const WalkedFolder>;

// A name in a walked folder.
struct Place {
    Folder folder;
    std::string name;
};

std::string FullName(const Place& place) {
    return place.folder->path == "/" ? "/" + place.name : place.folder->path + "/" + place.name;
}

std::string FdName(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// What the program's layer keeps beside SQLite's unix layer.
struct Layer {
    sqlite3_vfs* unix = nullptr;
    sqlite3_vfs vfs{};
    sqlite3_io_methods methods{};
    std::size_t realOffset = 0;  // where the unix layer's file object begins inside ours
    // SQLite's own "open" and "fchmod" of the unix layer, which the door's stand in front of.
    int (*sqliteOpen)(const char*, int, int) = nullptr;
    int (*sqliteFchmod)(int, mode_t) = nullptr;
    // The databases open in this process by full name: the folder walked for each open file of it.
    std::mutex mutex;
    std::map<std::string, std::vector<std::pair<const void*, Folder>>, std::less<>> open;
};

// Never destroyed: SQLite keeps the layer registered, and a connection may be closed while the process
// ends.
Layer& TheLayer() {
    static Layer* const layer = new Layer;
    return *layer;
}

// The folder of the database whose journal this thread opened last: a super-journal named in a hot journal,
// and the journals listed in that super-journal, are looked for in that folder only.
thread_local std::weak_ptr<const WalkedFolder> tJournalFolder;

// The name the last full-name resolving of this thread gave, with the folder walked for it: the open of the
// database that follows at once takes it, so that an open walks its folder once.
thread_local std::string tResolvedName;
thread_local Place tResolved;

// Why the layer last refused a name on this thread (an errno value).
thread_local int tRefusal = 0;

// The folder SQLite opened the database `name` in (the newest open where it is open more than once).
Folder FolderOfDatabase(std::string_view name) {
    Layer& layer = TheLayer();
    const std::lock_guard lock(layer.mutex);
    const auto found = layer.open.find(name);
    return found == layer.open.end() ? nullptr : found->second.back().second;
}

void AddDatabase(const std::string& name, const void* file, Folder folder) {
    Layer& layer = TheLayer();
    const std::lock_guard lock(layer.mutex);
    layer.open[name].emplace_back(file, std::move(folder));
}

void RemoveDatabase(const std::string& name, const void* file) {
    Layer& layer = TheLayer();
    const std::lock_guard lock(layer.mutex);
    const auto found = layer.open.find(name);
    if (found == layer.open.end()) {
        return;
    }
    auto& files = found->second;
    const auto it = std::find_if(files.begin(), files.end(), [&](const auto& f) { return f.first == file; });
    if (it != files.end()) {
        files.erase(it);
    }
    if (files.empty()) {
        layer.open.erase(found);
    }
}

// The walked folder `path` from the folder `at` (or the working folder); nothing where the walk fails.
Folder Walk(int at, const std::string& path) {
    os::UniqueFd fd(os::OpenFolderInPlaceAt(at, path.empty() ? "." : path));
    if (!fd.Ok()) {
        return nullptr;
    }
    char where[PATH_MAX];
    const ssize_t length = ::readlink(FdName(fd.Get()).c_str(), where, sizeof where);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof where || where[0] != '/') {
        errno = ENOENT;
        return nullptr;
    }
    return std::make_shared<WalkedFolder>(
        WalkedFolder{std::move(fd), std::string(where, static_cast<std::size_t>(length))});
}

// The database file `path` (absolute, or from the working folder) as a name in its walked folder, a link at
// its name followed as the door follows one (this user's or root's); `followed` tells whether one was.
// Nothing, with errno set, where a walk fails or the name is another user's link.
std::optional<Place> Resolve(std::string path, bool& followed) {
    followed = false;
    Folder from;  // the folder of the last link followed: where a relative target starts
    for (int links = 0; links <= kMaxLinks; ++links) {
        auto [folderPath, name] = os::SplitPath(path);
        if (name.empty() || name == "." || name == "..") {
            errno = EISDIR;
            return std::nullopt;
        }
        Folder folder = Walk(from ? from->fd.Get() : AT_FDCWD, folderPath);
        if (!folder) {
            return std::nullopt;
        }
        struct stat st {};
        if (::fstatat(folder->fd.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno != ENOENT) {
            return std::nullopt;
        }
        if (!S_ISLNK(st.st_mode)) {
            return Place{std::move(folder), std::move(name)};
        }
        // The link whose owner is checked is the one read.
        const os::UniqueFd link(::openat(folder->fd.Get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!link.Ok() || ::fstatat(link.Get(), "", &st, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) != 0) {
            return std::nullopt;
        }
        if (S_ISLNK(st.st_mode) && !os::IsTrustedLinkOwner(st.st_uid)) {
            errno = EACCES;
            return std::nullopt;
        }
        char target[PATH_MAX];
        const ssize_t length = ::readlinkat(link.Get(), "", target, sizeof target);
        if (!S_ISLNK(st.st_mode) || length <= 0 || static_cast<std::size_t>(length) >= sizeof target) {
            errno = ENOENT;  // changed since it was looked at, or a link to nothing
            return std::nullopt;
        }
        path.assign(target, static_cast<std::size_t>(length));
        from = std::move(folder);
        followed = true;
    }
    errno = ELOOP;
    return std::nullopt;
}

// The name SQLite gives the super-journal of a commit over several databases: the main database's name,
// "-mj" and nine upper-case hex digits, the seventh a 9 ("-mj%06X9%02X").
bool IsSuperJournalName(std::string_view name) {
    constexpr std::size_t kTail = 12;
    if (name.size() <= kTail || name.substr(name.size() - kTail, 3) != "-mj") {
        return false;
    }
    const std::string_view digits = name.substr(name.size() - 9);
    return digits[6] == '9' && std::all_of(digits.begin(), digits.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
           });
}

// `path` as a file of a database open in this process whose name it is with `suffix` (its journal, its
// WAL): in the folder walked for the database.
std::optional<Place> FileOfOpenDatabase(std::string_view path, std::string_view suffix) {
    if (path.size() <= suffix.size() || !path.ends_with(suffix)) {
        return std::nullopt;
    }
    Folder folder = FolderOfDatabase(path.substr(0, path.size() - suffix.size()));
    if (!folder) {
        return std::nullopt;
    }
    return Place{std::move(folder), os::SplitPath(std::string(path)).second};
}

std::optional<Place> JournalOrWal(std::string_view path) {
    std::optional<Place> place = FileOfOpenDatabase(path, kJournal);
    return place ? place : FileOfOpenDatabase(path, kWal);
}

// `path` as a file a commit over several databases or its rollback may act on: a super-journal (in the
// folder of the main database that makes it, or of the database whose journal is being rolled back) and, with
// `listed`, a journal named in one (in the folder of the journal being rolled back). Nothing for any other
// name: another folder, another form, a relative or an empty name.
std::optional<Place> SuperJournalOrListed(std::string_view path, bool listed) {
    auto [folderPath, name] = os::SplitPath(std::string(path));
    if (IsSuperJournalName(name)) {
        if (Folder folder = FolderOfDatabase(path.substr(0, path.size() - 12))) {
            return Place{std::move(folder), std::move(name)};
        }
    } else if (!listed || name.size() <= kJournal.size() || !name.ends_with(kJournal)) {
        return std::nullopt;
    }
    Folder folder = tJournalFolder.lock();
    if (!folder || folder->path != folderPath) {
        return std::nullopt;
    }
    return Place{std::move(folder), std::move(name)};
}

// The name of the file of the door's that the unix layer opens on this thread, while it does: the door's
// "open" acts only on that name and its "fchmod" only meanwhile; every other call of the unix layer
// (another connection's in the process, the benchmarks' bare SQLite, the unix layer's own open of /dev/null
// in place of a standard descriptor) goes to SQLite's own unchanged.
thread_local const char* tInDoor = nullptr;

class InDoor {
  public:
    explicit InDoor(const char* name) { tInDoor = name; }
    ~InDoor() { tInDoor = nullptr; }
    InDoor(const InDoor&) = delete;
    InDoor& operator=(const InDoor&) = delete;
};

// True when the file just opened as `fd` is a regular file: anything else another member put at the name (a
// named pipe, a device, a folder) is refused, with errno set.
bool MayOpen(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EACCES;
        return false;
    }
    return true;
}

// The unix layer's open of a file of the door's, each time it tries one (its retry for reading only, where
// an open for reading and writing failed, included). It opens with O_NONBLOCK, so that a named pipe swapped
// in at the name at any moment is never waited on, and keeps only a regular file; O_NONBLOCK is then taken
// off again. A file it makes takes no execute, set-id or sticky bit (the unix layer gives a journal its
// database's mode): the kernel narrows the rest by the umask. A link at the name is never followed (the
// unix layer opens with O_NOFOLLOW) and is told as refused.
int DoorOpen(const char* path, int flags, int mode) {
    const Layer& layer = TheLayer();
    if (tInDoor == nullptr || std::strcmp(path, tInDoor) != 0) {
        return layer.sqliteOpen(path, flags, mode);
    }
    const int fd = layer.sqliteOpen(path, flags | O_NONBLOCK, mode & 0666);
    if (fd < 0) {
        if (errno == ELOOP) {
            tRefusal = EACCES;
            errno = EACCES;
        }
        return -1;
    }
    if (!MayOpen(fd) || ::fcntl(fd, F_SETFL, flags) != 0) {
        const int error = errno;
        ::close(fd);
        tRefusal = error;
        errno = error;
        return -1;
    }
    return fd;
}

// The unix layer's widening of a file it made (or found empty) to the database's mode: never beyond a new
// file of this user's (0666 less the umask).
int DoorFchmod(int fd, mode_t mode) {
    const Layer& layer = TheLayer();
    return layer.sqliteFchmod(fd, tInDoor != nullptr ? mode & os::NewFileMode() : mode);
}

// Our file object: the unix layer's follows it in the same block.
struct DoorFile {
    sqlite3_file base;
    sqlite3_file* real = nullptr;
    // The name handed to the unix layer, which keeps a pointer to it for the file's life; with four zero
    // bytes before and two after, as SQLite lays out the names it passes (its URI look-ups step over them).
    std::string name;
    Folder folder;
    std::string database;  // the full name of a main database file, under which it is registered

    const char* Name() const { return name.c_str() + 4; }
};

DoorFile* Door(sqlite3_file* file) {
    return reinterpret_cast<DoorFile*>(file);
}

template <typename Member>
struct Forward;

// A method of our file object that calls the same method of the unix layer's.
template <typename R, typename... Args>
struct Forward<R (*sqlite3_io_methods::*)(sqlite3_file*, Args...)> {
    template <R (*sqlite3_io_methods::*Method)(sqlite3_file*, Args...)>
    static R Call(sqlite3_file* file, Args... args) {
        sqlite3_file* const real = Door(file)->real;
        return (real->pMethods->*Method)(real, args...);
    }
};

template <auto Method>
constexpr auto kForward = &Forward<decltype(Method)>::template Call<Method>;

int Close(sqlite3_file* file) {
    DoorFile* const door = Door(file);
    const int rc = door->real->pMethods->xClose(door->real);
    if (!door->database.empty()) {
        RemoveDatabase(door->database, door);
    }
    door->~DoorFile();
    return rc;
}

// A journal or super-journal SQLite only reads (to see whether a journal is hot, what a super-journal lists
// and which super-journal each listed journal names): opened by the door itself in the walked folder, never
// by the unix layer, so that a named pipe another member swaps in at the name after the look is never waited
// on. SQLite takes its size and reads it; the pager makes no other call on it.
struct ReadOnlyFile {
    sqlite3_file base;
    int fd = -1;
};

ReadOnlyFile* Reader(sqlite3_file* file) {
    return reinterpret_cast<ReadOnlyFile*>(file);
}

int ReaderClose(sqlite3_file* file) {
    ReadOnlyFile* const reader = Reader(file);
    const int rc = ::close(reader->fd) == 0 ? SQLITE_OK : SQLITE_IOERR_CLOSE;
    reader->~ReadOnlyFile();
    return rc;
}

// What SQLite asks for, as the unix layer reads it: what lies beyond the end is zeros and a short read.
int ReaderRead(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
    char* const to = static_cast<char*>(out);
    std::size_t got = 0;
    const auto wanted = static_cast<std::size_t>(amount);
    while (got < wanted) {
        const ssize_t n = ::pread(Reader(file)->fd, to + got, wanted - got, offset + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return SQLITE_IOERR_READ;
        }
        if (n == 0) {
            std::memset(to + got, 0, wanted - got);
            return SQLITE_IOERR_SHORT_READ;
        }
        got += static_cast<std::size_t>(n);
    }
    return SQLITE_OK;
}

int ReaderWrite(sqlite3_file* /*file*/, const void* /*data*/, int /*amount*/, sqlite3_int64 /*offset*/) {
    return SQLITE_IOERR_WRITE;
}

int ReaderTruncate(sqlite3_file* /*file*/, sqlite3_int64 /*size*/) {
    return SQLITE_IOERR_TRUNCATE;
}

int ReaderSync(sqlite3_file* /*file*/, int /*flags*/) {
    return SQLITE_OK;  // nothing written
}

int ReaderFileSize(sqlite3_file* file, sqlite3_int64* size) {
    struct stat st {};
    if (::fstat(Reader(file)->fd, &st) != 0) {
        return SQLITE_IOERR_FSTAT;
    }
    *size = st.st_size;
    return SQLITE_OK;
}

// A journal is never locked, by the unix layer neither.
int ReaderLock(sqlite3_file* /*file*/, int /*level*/) {
    return SQLITE_OK;
}

int ReaderCheckReservedLock(sqlite3_file* /*file*/, int* reserved) {
    *reserved = 0;
    return SQLITE_OK;
}

int ReaderFileControl(sqlite3_file* /*file*/, int /*op*/, void* /*arg*/) {
    return SQLITE_NOTFOUND;
}

// As the unix layer answers for a journal on Linux.
int ReaderSectorSize(sqlite3_file* /*file*/) {
    return 4096;
}

int ReaderDeviceCharacteristics(sqlite3_file* /*file*/) {
    return SQLITE_IOCAP_POWERSAFE_OVERWRITE;
}

constexpr sqlite3_io_methods kReaderMethods = {1,
                                               ReaderClose,
                                               ReaderRead,
                                               ReaderWrite,
                                               ReaderTruncate,
                                               ReaderSync,
                                               ReaderFileSize,
                                               ReaderLock,
                                               ReaderLock,
                                               ReaderCheckReservedLock,
                                               ReaderFileControl,
                                               ReaderSectorSize,
                                               ReaderDeviceCharacteristics,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr};

// Opens the regular file at `place` for reading as `file`, by the door (which never waits on a pipe).
int OpenReader(const Place& place, sqlite3_file* file, int flags, int* outFlags) {
    const int fd = os::OpenInPlaceAt(place.folder->fd.Get(), place.name, O_RDONLY | O_NOFOLLOW);
    if (fd < 0) {
        tRefusal = errno;
        return SQLITE_CANTOPEN;
    }
    new (file) ReadOnlyFile{{&kReaderMethods}, fd};
    if (outFlags != nullptr) {
        *outFlags = flags;
    }
    return SQLITE_OK;
}

// Where an open of `path` as a file of `type` acts: a main database in its folder walked now (or just before,
// by the full-name resolving of the same open); its journal in the database's folder; a super-journal and a
// journal listed in one (read-only) as SuperJournalOrListed tells. Nothing for any other file: a WAL
// included, which the program never opens.
std::optional<Place> PlaceToOpen(const char* path, int type, int flags) {
    switch (type) {
        case SQLITE_OPEN_MAIN_DB: {
            Place resolved = std::exchange(tResolved, {});
            if (std::exchange(tResolvedName, {}) == path) {
                return resolved;
            }
            auto [folderPath, name] = os::SplitPath(path);
            Folder folder = Walk(AT_FDCWD, folderPath);
            return folder ? std::optional<Place>(Place{std::move(folder), std::move(name)}) : std::nullopt;
        }
        case SQLITE_OPEN_MAIN_JOURNAL:
            return FileOfOpenDatabase(path, kJournal);
        case SQLITE_OPEN_SUPER_JOURNAL:
            return SuperJournalOrListed(path, (flags & SQLITE_OPEN_READONLY) != 0);
        default:
            return std::nullopt;
    }
}

int Open(sqlite3_vfs* /*vfs*/, const char* path, sqlite3_file* file, int flags, int* outFlags) {
    Layer& layer = TheLayer();
    DoorFile* const door = new (file) DoorFile();
    door->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + layer.realOffset);
    door->real->pMethods = nullptr;
    constexpr int kTypes = SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TRANSIENT_DB |
                           SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_TEMP_JOURNAL | SQLITE_OPEN_SUBJOURNAL |
                           SQLITE_OPEN_SUPER_JOURNAL | SQLITE_OPEN_WAL;
    const int type = flags & kTypes;
    std::optional<Place> place;
    if (path != nullptr) {
        place = PlaceToOpen(path, type, flags);
        if (!place) {
            tRefusal = errno;
            door->~DoorFile();
            return SQLITE_CANTOPEN;
        }
        if ((flags & SQLITE_OPEN_READONLY) != 0 &&
            (type == SQLITE_OPEN_MAIN_JOURNAL || type == SQLITE_OPEN_SUPER_JOURNAL)) {
            door->~DoorFile();
            const int rc = OpenReader(*place, file, flags, outFlags);
            if (rc == SQLITE_OK && type == SQLITE_OPEN_MAIN_JOURNAL) {
                tJournalFolder = place->folder;
            }
            return rc;
        }
        door->name = std::string(4, '\0') + FdName(place->folder->fd.Get()) + "/" + place->name + '\0';
        door->name.push_back('\0');
    }
    // A file without a name (a temporary one) is the unix layer's own affair: it makes it in its temporary
    // folder, new and exclusive, and removes its name at once.
    int rc = SQLITE_OK;
    if (path != nullptr) {
        const InDoor inDoor(door->Name());
        rc = layer.unix->xOpen(layer.unix, door->Name(), door->real, flags, outFlags);
    } else {
        rc = layer.unix->xOpen(layer.unix, nullptr, door->real, flags, outFlags);
    }
    if (door->real->pMethods == nullptr) {
        door->~DoorFile();
        return rc != SQLITE_OK ? rc : SQLITE_CANTOPEN;
    }
    file->pMethods = &layer.methods;
    if (place) {
        door->folder = place->folder;
        if (type == SQLITE_OPEN_MAIN_DB) {
            door->database = path;
            AddDatabase(door->database, door, place->folder);
        }
        if (type == SQLITE_OPEN_MAIN_JOURNAL) {
            tJournalFolder = place->folder;
        }
    }
    return rc;
}

int RemoveAt(int folder, const std::string& name, int syncFolder) {
    if (::unlinkat(folder, name.c_str(), 0) != 0) {
        return errno == ENOENT ? SQLITE_IOERR_DELETE_NOENT : SQLITE_IOERR_DELETE;
    }
    if ((syncFolder & 1) != 0) {
        const os::UniqueFd synced(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (synced.Ok() && ::fsync(synced.Get()) != 0) {
            return SQLITE_IOERR_DIR_FSYNC;
        }
    }
    return SQLITE_OK;
}

// A journal, WAL or super-journal of SQLite's is removed in its folder as above; a super-journal of any
// other place is not there. Any other name is a file the program removes itself (sql::RemoveFile): reached
// by the door's walk from the root.
int Delete(sqlite3_vfs* /*vfs*/, const char* path, int syncFolder) {
    std::optional<Place> place = JournalOrWal(path);
    if (!place) {
        place = SuperJournalOrListed(path, false);
    }
    if (place) {
        return RemoveAt(place->folder->fd.Get(), place->name, syncFolder);
    }
    if (IsSuperJournalName(os::SplitPath(path).second)) {
        return SQLITE_IOERR_DELETE_NOENT;
    }
    const os::WalkedName entry(path);
    if (!entry.Ok()) {
        return errno == ENOENT ? SQLITE_IOERR_DELETE_NOENT : SQLITE_IOERR_DELETE;
    }
    return RemoveAt(entry.Folder(), entry.Name(), syncFolder);
}

// As the unix layer answers, for the names an open database's files may have (its journal,
// SuperJournalOrListed): any other name does not exist, a WAL's included (the program never opens one, so
// SQLite need not look for it). A link at the name counts as there (and fails the
// open that follows), never followed.
int Access(sqlite3_vfs* /*vfs*/, const char* path, int flags, int* result) {
    *result = 0;
    std::optional<Place> place = FileOfOpenDatabase(path, kJournal);
    if (!place) {
        place = SuperJournalOrListed(path, true);
    }
    if (!place) {
        return SQLITE_OK;
    }
    const int folder = place->folder->fd.Get();
    if (flags == SQLITE_ACCESS_EXISTS) {
        struct stat st {};
        *result = ::fstatat(folder, place->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                  (!S_ISREG(st.st_mode) || st.st_size > 0);
        return SQLITE_OK;
    }
    const os::UniqueFd at(::openat(folder, place->name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    *result = at.Ok() && os::AccessOf(at.Get(), flags == SQLITE_ACCESS_READWRITE ? R_OK | W_OK : R_OK) == 0;
    return SQLITE_OK;
}

// The absolute name of a database: its folder walked by the door and named as the kernel names the folder
// reached, the link at its name followed only where the door follows one. Another user's link is refused.
int FullPathname(sqlite3_vfs* /*vfs*/, const char* path, int size, char* out) {
    bool followed = false;
    std::optional<Place> place = Resolve(path, followed);
    if (!place) {
        tRefusal = errno;
        return SQLITE_CANTOPEN;
    }
    std::string full = FullName(*place);
    if (full.size() >= static_cast<std::size_t>(size)) {
        return SQLITE_CANTOPEN;
    }
    std::memcpy(out, full.c_str(), full.size() + 1);
    tResolvedName = std::move(full);
    tResolved = std::move(*place);
    return followed ? SQLITE_OK_SYMLINK : SQLITE_OK;
}

const char* Install() {
    Layer& layer = TheLayer();
    layer.unix = sqlite3_vfs_find("unix");
    if (layer.unix == nullptr || layer.unix->iVersion < 2 || ::access("/proc/self/fd", X_OK) != 0) {
        return nullptr;
    }
    static_assert(sizeof(ReadOnlyFile) <= sizeof(DoorFile));
    constexpr std::size_t kAlign = alignof(std::max_align_t);
    layer.realOffset = (sizeof(DoorFile) + kAlign - 1) / kAlign * kAlign;
    sqlite3_vfs& vfs = layer.vfs;
    vfs = *layer.unix;
    vfs.iVersion = 2;
    vfs.szOsFile = static_cast<int>(layer.realOffset) + layer.unix->szOsFile;
    vfs.pNext = nullptr;
    vfs.zName = kLayerName;
    vfs.pAppData = nullptr;
    vfs.xOpen = Open;
    vfs.xDelete = Delete;
    vfs.xAccess = Access;
    vfs.xFullPathname = FullPathname;
    sqlite3_io_methods& m = layer.methods;
    // Version 1: no shared memory and no mapping. SQLite then refuses a database in WAL mode as one it
    // cannot open (the program never sets WAL mode), and never opens a WAL or its shared memory for the
    // program.
    m.iVersion = 1;
    m.xClose = Close;
    m.xRead = kForward<&sqlite3_io_methods::xRead>;
    m.xWrite = kForward<&sqlite3_io_methods::xWrite>;
    m.xTruncate = kForward<&sqlite3_io_methods::xTruncate>;
    m.xSync = kForward<&sqlite3_io_methods::xSync>;
    m.xFileSize = kForward<&sqlite3_io_methods::xFileSize>;
    m.xLock = kForward<&sqlite3_io_methods::xLock>;
    m.xUnlock = kForward<&sqlite3_io_methods::xUnlock>;
    m.xCheckReservedLock = kForward<&sqlite3_io_methods::xCheckReservedLock>;
    m.xFileControl = kForward<&sqlite3_io_methods::xFileControl>;
    m.xSectorSize = kForward<&sqlite3_io_methods::xSectorSize>;
    m.xDeviceCharacteristics = kForward<&sqlite3_io_methods::xDeviceCharacteristics>;
    // The unix layer's own opens of the door's files, and its widening of their modes, go through the door's
    // (for every other file they are SQLite's own).
    layer.sqliteOpen =
        reinterpret_cast<int (*)(const char*, int, int)>(layer.unix->xGetSystemCall(layer.unix, "open"));
    layer.sqliteFchmod =
        reinterpret_cast<int (*)(int, mode_t)>(layer.unix->xGetSystemCall(layer.unix, "fchmod"));
    if (layer.sqliteOpen == nullptr || layer.sqliteFchmod == nullptr ||
        layer.unix->xSetSystemCall(layer.unix, "open", reinterpret_cast<sqlite3_syscall_ptr>(DoorOpen)) !=
            SQLITE_OK ||
        layer.unix->xSetSystemCall(layer.unix, "fchmod", reinterpret_cast<sqlite3_syscall_ptr>(DoorFchmod)) !=
            SQLITE_OK) {
        return nullptr;
    }
    return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK ? kLayerName : nullptr;
}

}  // namespace

const char* FileLayer() {
    static const char* const name = Install();
    return name;
}

int TakeRefusal() {
    return std::exchange(tRefusal, 0);
}

bool PassesThrough(const char* call, sqlite3_syscall_ptr inUse) {
    const std::string_view name = call;
    return (name == "open" && inUse == reinterpret_cast<sqlite3_syscall_ptr>(DoorOpen)) ||
           (name == "fchmod" && inUse == reinterpret_cast<sqlite3_syscall_ptr>(DoorFchmod));
}

std::string InWalMode(sqlite3* db) {
    for (int i = 0; const char* const schema = sqlite3_db_name(db, i); ++i) {
        sqlite3_file* file = nullptr;
        unsigned char version[2] = {};
        if (sqlite3_file_control(db, schema, SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK &&
            file != nullptr && file->pMethods != nullptr &&
            file->pMethods->xRead(file, version, sizeof version, 18) == SQLITE_OK && version[1] == 2) {
            const char* const name = sqlite3_db_filename(db, schema);
            return name != nullptr ? name : schema;
        }
    }
    return {};
}

}  // namespace sql
