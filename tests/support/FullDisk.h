// A full disk without root mounts, from the kernel itself. `FileSizeLimit` lowers this process's file size
// limit (RLIMIT_FSIZE) for its lifetime: a write that crosses the limit is taken only up to it (a short
// write) and the next one is refused with EFBIG, as a disk that fills up takes part of a write and then
// refuses with ENOSPC. SIGXFSZ is ignored meanwhile, so the refusal reaches the program as an error.
// `/dev/full` refuses every write with ENOSPC; `PointAtFullDevice` puts a link to it where a file is written.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/FileAppend.h"
#include "platform/os/WriterFile.h"

class FileSizeLimit {
  public:
    // No file of this process grows beyond `bytes` while the object lives.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &previousAction_);
        rlimit lowered = previous_;
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    // Room for `more` bytes after the present end of the file at `path`.
    static rlim_t RoomAfter(const std::string& path, rlim_t more) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(path, ec);
        return (ec ? 0 : static_cast<rlim_t>(size)) + more;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        ::sigaction(SIGXFSZ, &previousAction_, nullptr);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit previous_{};
    struct sigaction previousAction_ {};
};

// Every name a writer of this process may make its temporary file under for `prefix` (os::TempFile) taken by
// a folder while the object lives: the file cannot be made, as on a disk that takes no new file.
class TakenWriterNames {
  public:
    explicit TakenWriterNames(const std::string& prefix) {
        const std::string base = prefix + "." + os::WriterTag();
        names_.push_back(base + ".tmp");
        for (int n = 1; n < 100; ++n) {
            names_.push_back(base + "-" + std::to_string(n) + ".tmp");
        }
        for (const std::string& name : names_) {
            std::filesystem::create_directories(name);
        }
    }
    ~TakenWriterNames() {
        for (const std::string& name : names_) {
            std::error_code ec;
            std::filesystem::remove(name, ec);
        }
    }
    TakenWriterNames(const TakenWriterNames&) = delete;
    TakenWriterNames& operator=(const TakenWriterNames&) = delete;

  private:
    std::vector<std::string> names_;
};

// Makes `path` a link to /dev/full, so that every write to it fails with ENOSPC.
inline void PointAtFullDevice(const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::filesystem::create_symlink("/dev/full", path);
}
