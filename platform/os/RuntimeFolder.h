// Where the program's named objects live: lock files and sockets in a private runtime folder, semaphores and
// shared memory under names that are safe for the kernel and private to this user.
#pragma once

#include <string>
#include <string_view>

namespace os {

// The private runtime folder with a trailing '/': "$XDG_RUNTIME_DIR/quilmar/" when XDG_RUNTIME_DIR is set,
// "/tmp/quilmar-<uid>/" otherwise. Created on first use with owner-only permissions; a folder that exists but
// is not ours, is not a folder or is open to others is refused. Empty when no safe folder can be had.
std::string RuntimeFolder();

// What is wrong with the runtime folder when RuntimeFolder() refuses it.
enum class FolderFault { None, CannotCreate, NotAFolder, NotOwned, OpenToOthers };
struct RuntimeFolderCheck {
    std::string path;  // the folder, without the trailing '/'
    FolderFault fault = FolderFault::None;
};
// Creates the folder when missing and says whether it can be used, and if not why (RuntimeFolder() uses it).
RuntimeFolderCheck CheckRuntimeFolder();

// `RuntimeFolder() + SafeName(name) + suffix`, or empty when there is no runtime folder.
std::string RuntimePath(std::string_view name, std::string_view suffix);

// A name made of [A-Za-z0-9._-] only, at most 64 characters. A name already made of those characters (and
// short enough) is kept as it is; any other gets its unsafe characters replaced by '_' and a hash of the
// whole name appended, so that two different names never meet.
std::string SafeName(std::string_view name);

// The kernel name of a POSIX semaphore or shared-memory object: "/quilmar-<uid>-<SafeName(name)>". The uid
// keeps the objects of different users apart (each user's objects are owner-only).
std::string KernelObjectName(std::string_view name);

}  // namespace os
