// The temporary files of writers in a folder that others may write too (a team's data folder): a temporary
// file is always one made new by this writer, through the folders OpenInPlace trusts, so that nothing another
// member put under a name the program is about to use turns a write into a write of somebody else's file.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/os/FileOpen.h"

namespace os {

// A part of a temporary file's name that no other process writing at the same time has, on this machine or on
// another one sharing the folder: "<host name>.<process id>".
std::string WriterTag();

// Removes the files of `folder` named "<prefix><WriterTag of a writer>.tmp" (or "...-<n>.tmp", see TempFile)
// whose writer ran on this host and runs no more; a live writer's file and another host's are left. Returns
// how many were removed.
std::size_t RemoveStaleWriterFiles(const std::string& folder, std::string_view prefix);
// The same for several prefixes at once, in one pass over the folder.
std::size_t RemoveStaleWriterFiles(const std::string& folder, std::span<const std::string> prefixes);

// A writer's temporary file beside the file it will take the place of: "<prefix>.<WriterTag>.tmp", made new
// and exclusive (no link followed, never an existing file emptied). Where that name is taken (a file a killed
// program of the same process ID left, or something another user put there), "<prefix>.<WriterTag>-<n>.tmp"
// with the first free n; RemoveStaleWriterFiles takes both forms. The file is removed again when the object
// goes without it having taken its place (Replace). The folder is walked once, when the file is made: the
// rename and the removal act in that same folder, whatever another member puts at its path meanwhile.
class TempFile {
  public:
    // Makes the file with kNewFileMode less the umask, in the folder of `prefix` as OpenInPlace walks to it;
    // Ok() tells whether it was made (errno why not).
    explicit TempFile(const std::string& prefix);
    // The same beside `target`, in the folder already walked to it (its name the prefix).
    explicit TempFile(const WalkedName& target);
    ~TempFile();
    TempFile(TempFile&& other) noexcept;
    TempFile& operator=(TempFile&&) = delete;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    bool Ok() const { return !path_.empty(); }
    const std::string& Path() const { return path_; }
    // The open file (-1 once closed, or when none was made).
    int Fd() const { return fd_; }

    // Writes all of `data`, forces it to the disk, sets `mode` where one is given, less every bit the file
    // was not made with (never a set-id, sticky or execute bit, nor one the umask takes away: never wider
    // than a new file of this user's), and closes the file; false at the first failure (the file is then
    // closed too), errno telling why.
    bool WriteAndClose(std::string_view data, std::optional<mode_t> mode = std::nullopt);
    // Closes the file after what was written to Fd(), forcing it to the disk; false when that fails.
    bool Close();
    // Renames the closed file over `target` (ReplaceFile: never over a file this user may not replace). True
    // when it took the name; the object then no longer removes it. On failure the file stays to be removed.
    // A target beside the file (the same folder path) is renamed to in the folder the file was made in.
    bool Replace(const std::string& target);
    bool Replace(const WalkedName& target);
    // Removes the file now, if it is still there under its name.
    void Remove();

  private:
    void Make(const WalkedName& prefix);

    std::optional<WalkedName> name_;
    std::string path_;
    int fd_ = -1;
};

}  // namespace os
