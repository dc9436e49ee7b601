/*
 * Copies the given files into a new folder under the system temporary folder, each under its last
 * path part, readable and runnable by every user and writable by none; the folder and everything
 * in it are removed with the object. The first failure is kept in error_ as a message with the
 * path and errno's text, and no later file is copied. Two files with the same last part fail on
 * the second, since each copy must be made new.
 */
#include "ProgramCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/os/FileOpen.h"

namespace {

namespace fs = std::filesystem;

// Every user may read and run a copy, and no one may write it.
constexpr mode_t kMode = 0555;

// Reads errno when called, so it must directly follow the failing call.
std::string Failed(const std::string& what, const fs::path& path) {
    return what + " " + path.string() + ": " + std::strerror(errno);
}

// Writes all `size` bytes of `data` to `fd`.
bool WriteAll(int fd, const char* data, std::size_t size) {
    // Loops because write may take fewer bytes than asked; an interrupted write is retried, and a
    // write of nothing counts as failure so the loop cannot spin.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

ProgramCopy::ProgramCopy(const std::vector<fs::path>& files) {
    std::string pattern = (fs::temp_directory_path() / "quilmar-programs-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        error_ = Failed("cannot make", pattern);
        return;
    }
    // Set only once the folder exists, so the destructor removes nothing this object did not make.
    folder_ = pattern;
    // mkdtemp makes it 0700: every user may enter it and read what is in it, and only this user may write.
    if (::chmod(folder_.c_str(), 0755) != 0) {
        error_ = Failed("cannot open to other users", folder_);
        return;
    }
    for (const fs::path& file : files) {
        if (error_.empty()) {
            Copy(file);
        }
    }
}

ProgramCopy::~ProgramCopy() {
    if (!folder_.empty()) {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
}

void ProgramCopy::Copy(const fs::path& from) {
    const fs::path to = folder_ / from.filename();
    const os::UniqueFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (!in.Ok() || ::fstat(in.Get(), &st) != 0) {
        error_ = Failed("cannot read", from);
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        // fstat succeeded, so errno is set here to give the message a reason.
        errno = EINVAL;
        error_ = Failed("not a regular file:", from);
        return;
    }
    // Made new, private until it is whole.
    const os::UniqueFd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out.Ok()) {
        error_ = Failed("cannot make", to);
        return;
    }
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            error_ = Failed("cannot read", from);
            return;
        }
        if (n == 0) {
            break;
        }
        if (!WriteAll(out.Get(), buffer, static_cast<std::size_t>(n))) {
            error_ = Failed("cannot write", to);
            return;
        }
    }
    if (::fchmod(out.Get(), kMode) != 0) {
        error_ = Failed("cannot set the mode of", to);
    }
}
