#include "platform/os/FileAppend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace os {

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool AppendWhole(const std::string& path, std::string_view bytes) {
    // The length before the write is where a failed write is cut back to, so no other append of this
    // process may come in between.
    static std::mutex appending;
    const std::lock_guard<std::mutex> hold(appending);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    struct stat before {};
    bool ok = ::fstat(fd, &before) == 0;
    if (ok && !WriteAll(fd, bytes)) {
        ok = false;
        if (S_ISREG(before.st_mode)) {
            // Nothing more can be done when even this fails; the caller hears of the failure all the same.
            [[maybe_unused]] const int cut = ::ftruncate(fd, before.st_size);
        }
    }
    return ::close(fd) == 0 && ok;
}

}  // namespace os
