// What the program creates, replaces and removes in the folders it shares with others: a new file or folder
// takes the folder's permissions, and a file this user may not write is never replaced nor removed.
#pragma once

#include <sys/types.h>

#include <string>

namespace os {

class WalkedName;

// The modes every file and folder of the program is created with. The user's umask and the folder's default
// ACL narrow them, as a new file takes its folder's permissions on the system this program stands in for: a
// team sharing a program folder (a group, setgid folders, umask 002) gets files the whole group may write.
// What serves one user alone (the private runtime folder, sockets, per-user locks) keeps a narrow mode of
// its own.
inline constexpr mode_t kNewFileMode = 0666;
inline constexpr mode_t kNewFolderMode = 0777;

// kNewFileMode less the process's umask: for a file made under a name of its own (mkstemp, O_TMPFILE) whose
// mode must be set afterwards. The umask is read without being changed, so other threads never create a file
// under a mask of 0.
mode_t NewFileMode();

// Every check and change below acts on a name in a folder the door walked once (WalkedName, FileOpen.h): the
// path overloads walk it first. A folder swapped for another member's link after the walk changes nothing for
// the operation, and no link is followed but as the door follows one (this user's or root's).

// True when a new file may be put at `path`: nothing stands there, or a regular file this user may write (a
// link counts by what it names, where the door follows it; another user's link is refused, EACCES). A file
// without any write permission is read-only for everyone, also for a user whose rights would ignore the mode
// (root), as a read-only file is on the system this one stands in for. In a sticky folder the name must also
// be this user's or stand in a folder of this user's (or the user is root), as only then the system lets it
// be renamed over or removed. False, with errno telling why (EACCES, EPERM, EROFS, EISDIR, ...), otherwise.
bool MayReplace(const std::string& path);
bool MayReplace(const WalkedName& name);

// True when the file at `path` may be written in place, or made where nothing stands: MayReplace less the
// sticky folder's rule, which is about names, not contents (an append to another user's log in a sticky
// folder replaces nothing). False with errno telling why otherwise.
bool MayWrite(const std::string& path);
bool MayWrite(const WalkedName& name);

// Renames `from` over `to` when MayReplace(to): the rule every write through a temporary file follows, since
// a rename needs only the right to write the folder and would pass over the old file's own protection. False,
// with errno set and `from` left in place, when it may not or the rename fails. The rename acts on the two
// walked folders (renameat), never on paths the kernel would resolve again one after the other.
bool ReplaceFile(const std::string& from, const std::string& to);
bool ReplaceFile(const WalkedName& from, const WalkedName& to);

// Removes the file at `path` when MayReplace(path); true also when nothing was there. A read-only file is not
// removed: false with errno set.
bool RemoveFile(const std::string& path);
bool RemoveFile(const WalkedName& name);

// Gives the file `from` the second name `to` (a hard link; a link at `from` is not followed); false with
// errno set when `to` is taken or the link fails.
bool LinkFile(const WalkedName& from, const WalkedName& to);

// Makes the folder `path` (its parent must exist) with kNewFolderMode; true when it is there afterwards as a
// folder the door reaches.
bool MakeFolder(const std::string& path);
bool MakeFolder(const WalkedName& name);

}  // namespace os
