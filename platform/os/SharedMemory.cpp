#include "platform/os/SharedMemory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/os/RuntimeFolder.h"

namespace os {

SharedMemory::SharedMemory(std::string_view name, std::size_t size) {
    if (size == 0) {
        return;
    }
    const std::string kernelName = KernelObjectName(name);
    int fd = -1;
    for (int attempt = 0; attempt < 3 && fd < 0; ++attempt) {
        fd = shm_open(kernelName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            created_ = true;
        } else if (errno == EEXIST) {
            fd = shm_open(kernelName.c_str(), O_RDWR | O_CLOEXEC, 0);
        } else {
            break;
        }
    }
    if (fd < 0) {
        return;
    }
    // A block another process has just created may still be empty here: whoever comes first sizes it (all
    // openers of one name ask for the same size, so racing to grow it is harmless).
    struct stat st {};
    const bool sized = fstat(fd, &st) == 0 && (static_cast<std::size_t>(st.st_size) >= size ||
                                               ftruncate(fd, static_cast<off_t>(size)) == 0);
    if (sized) {
        void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (p != MAP_FAILED) {
            data_ = p;
            size_ = size;
        }
    }
    close(fd);  // the mapping keeps the block
}

SharedMemory::~SharedMemory() {
    if (data_ != nullptr) {
        munmap(data_, size_);
    }
}

bool SharedMemory::Remove(std::string_view name) {
    return shm_unlink(KernelObjectName(name).c_str()) == 0;
}

}  // namespace os
