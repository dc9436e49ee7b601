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

// Makes `path` a link to /dev/full, so that every write to it fails with ENOSPC.
inline void PointAtFullDevice(const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::filesystem::create_symlink("/dev/full", path);
}
