// Opening the files a writer uses in a folder that others may write too (a team's program folder): a
// temporary file is always one made new by this writer, and a file opened in place follows a link only when
// the link is trusted. In a folder every member may write, any member may put a link or a file under a name
// the program is about to use; neither may turn a write into a write of somebody else's file.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace os {

// Opens the file at `path` with `flags` (O_CREAT among them where it may be made, with `mode` less the
// umask). A link at the path, or at a name a trusted link leads to, is followed only when it belongs to this
// user, to root or to the owner of the folder it stands in (the kernel's rule for sticky folders, applied in
// every folder); an administrator may so still put a log on another disk. Another user's link fails as a file
// that cannot be opened does (-1, errno EACCES); so does a chain of more than a few links (ELOOP). The
// descriptor, opened close-on-exec; -1 with errno set on failure.
int OpenInPlace(const std::string& path, int flags, mode_t mode = 0666);

// A writer's temporary file beside the file it will take the place of: "<prefix>.<WriterTag>.tmp", made new
// and exclusive (no link followed, never an existing file emptied). Where that name is taken (a file a killed
// program of the same process ID left, or something another user put there), "<prefix>.<WriterTag>-<n>.tmp"
// with the first free n; RemoveStaleWriterFiles takes both forms. The file is removed again when the object
// goes without it having taken its place (Replace).
class TempFile {
  public:
    // Makes the file with kNewFileMode less the umask; Ok() tells whether it was made (errno why not).
    explicit TempFile(const std::string& prefix);
    ~TempFile();
    TempFile(TempFile&& other) noexcept;
    TempFile& operator=(TempFile&&) = delete;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    bool Ok() const { return !path_.empty(); }
    const std::string& Path() const { return path_; }
    // The open file (-1 once closed, or when none was made).
    int Fd() const { return fd_; }

    // Writes all of `data`, forces it to the disk, sets `mode` where one is given, and closes the file; false
    // at the first failure (the file is then closed too), errno telling why.
    bool WriteAndClose(std::string_view data, std::optional<mode_t> mode = std::nullopt);
    // Closes the file after what was written to Fd(), forcing it to the disk; false when that fails.
    bool Close();
    // Renames the closed file over `target` (ReplaceFile: never over a file this user may not replace). True
    // when it took the name; the object then no longer removes it. On failure the file stays to be removed.
    bool Replace(const std::string& target);
    // Removes the file now, if it is still there under its name.
    void Remove();

  private:
    std::string path_;
    int fd_ = -1;
};

}  // namespace os
