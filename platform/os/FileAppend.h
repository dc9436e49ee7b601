// Writing to files so that a full disk leaves them as they were (a log takes a line whole or not at all), and
// so that two programs writing one file at once never cut, lose or mix what the other wrote.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace os {

// How long a write waits for the lock of its file while another program holds it.
enum class LockWait {
    Patient,  // ten seconds, after which the write fails (Written::LockHeld) as on a full disk
    Once,     // not at all: the lock is tried once
};

// What came of a write.
enum class Written {
    Yes,
    No,      // it failed (the file or its lock file refused, a step that failed): trying again would not help
    NoRoom,  // the file system took none or only a part of an append (a full disk, a quota, the file size
             // limit): what it took of an entry was cut back
    LockHeld,  // another program held the lock all the time the write waited for it: nothing was done
};

// What came of an append of several entries (AppendEntries).
struct Appended {
    Written written = Written::No;  // Yes when every entry went in
    std::size_t entries = 0;        // how many of them, from the first, went in whole
};

// Appends `bytes` to the file at `path` (created when missing, with kNewFileMode less the umask) whole or not
// at all: when the file system takes only a part (a full disk, the file size limit), the file is cut back to
// its length before, so that no line is ever left cut short to run into the next. True when every byte was
// written and the file closed without an error; false at once for a file this user may not write (MayWrite:
// an append replaces nothing, so in a sticky folder another user's log takes entries too). The file is opened
// in place (OpenInPlace: a link of another user, at the name or on the way, is not followed; anything but a
// regular file fails at once).
// Every append, of any thread or process of any user, holds the lock of the file while it writes, so appends
// follow one another and a cut-back never takes away what another append wrote; the file is opened only under
// that lock, so an append that waited while RewriteWhole put a new file in place writes to the new one. The
// lock is the WritersLock ".<name>.lock" beside the log, not the file itself, so that no process that may
// only read the file can hold it. An append that cannot have the lock within seconds (a program that keeps
// it, a lock file that is refused) fails as on a full disk.
bool AppendWhole(const std::string& path, std::string_view bytes);
Written AppendWhole(const std::string& path, std::string_view bytes, LockWait wait);

// AppendWhole of `entries`, one after another, under one hold of the lock, with one open, one write and one
// close of the log, so that a program with many entries waiting takes the lock once for all of them. Each
// entry goes in whole or not at all: when the file system takes only a part, the file is cut back to the end
// of the last entry it took whole, and the entries after it are not written (Written::NoRoom).
Appended AppendEntries(const std::string& path, const std::vector<std::string_view>& entries, LockWait wait);

// Replaces the regular file at `path` with what `rewrite` makes of its whole content, holding the lock of
// AppendWhole from the read until the new file has taken the name: no append of any process falls in
// between and is lost. The new content goes into a TempFile beside `path` with the old file's read and write
// bits as far as a new file of this user's has them (never a set-user-ID, set-group-ID, sticky or execute
// bit of whoever put the old file there, nor a bit this user's umask takes away), and is renamed over `path`
// (WriteAndRename). Nothing changes, and no lock is taken, when this user may not write the file
// (MayReplace); nothing changes either when the file is missing or cannot be read
// whole (it is read in place, as AppendWhole opens it), when it holds more than `limit` bytes (errno EFBIG:
// nothing of it is read), when `rewrite` returns nothing, when the lock cannot be had as for AppendWhole, or
// when a step fails; true when the file was replaced. What killed rewrites of this host left beside it goes
// first.
bool RewriteWhole(const std::string& path,
                  const std::function<std::optional<std::string>(const std::string&)>& rewrite,
                  std::size_t limit = std::numeric_limits<std::size_t>::max());
Written RewriteWhole(const std::string& path,
                     const std::function<std::optional<std::string>(const std::string&)>& rewrite,
                     std::size_t limit, LockWait wait);

// RewriteWhole of the file's last `bytes` bytes only, so that a file of any size is read within that bound:
// `rewrite` is given them, and whether they are the whole file (else they may begin inside a line), and what
// it returns replaces the whole file.
Written RewriteEnd(const std::string& path,
                   const std::function<std::optional<std::string>(const std::string&, bool whole)>& rewrite,
                   std::size_t bytes, LockWait wait);

// The most the program reads of a log. It trims its logs at a few megabytes, so a log many times that size is
// none it wrote: another member may have made it any size, and reading it whole would take as much memory.
inline constexpr std::size_t kMaxLogBytes = std::size_t{16} << 20;

// The last `bytes` bytes of the regular file at `path` (all of it when it holds no more), opened as ReadWhole
// opens it; nothing when it is missing, not a regular file, reached through another user's link, or a read
// fails. What comes first may be the end of a line.
std::optional<std::string> ReadEnd(const std::string& path, std::size_t bytes);

// The whole content of the regular file at `path`, opened in place (OpenInPlace); nothing when it is missing,
// not a regular file (a named pipe is never waited on), reached through another user's link, or a read fails;
// nothing either, with errno EFBIG and without reading it, when it holds more than `limit` bytes.
std::optional<std::string> ReadWhole(const std::string& path,
                                     std::size_t limit = std::numeric_limits<std::size_t>::max());

// Writes `data` into a TempFile beside `path` and renames it over `path` (ReplaceFile), so that a reader
// finds the old file or the whole new one. The new file is made with kNewFileMode less the umask and then
// gets `mode`, when one is given, as far as it had those bits (TempFile::WriteAndClose). Nothing is written
// when `path` is a file this user may not write (MayReplace). On any failure the temporary file is removed
// and false returned, errno telling why.
bool WriteAndRename(const std::string& path, std::string_view data, std::optional<mode_t> mode);

}  // namespace os
