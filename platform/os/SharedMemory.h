// A block of memory that processes share by name (POSIX shm_open + mmap). The kernel object is owner-only and
// its name private to this user (KernelObjectName); it stays until Remove, whoever opened it.
#pragma once

#include <cstddef>
#include <string_view>

namespace os {

class SharedMemory {
  public:
    // Opens the block `name`, creating it (zero-filled) when it does not exist yet, and maps `size` bytes of
    // it read/write. A smaller existing block is grown (with zeros) to `size`.
    SharedMemory(std::string_view name, std::size_t size);
    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    bool IsOpen() const { return data_ != nullptr; }
    // True when this object created the block (it did not exist before).
    bool Created() const { return created_; }
    void* Data() const { return data_; }
    std::size_t Size() const { return size_; }

    // Removes the name; mappings still open keep working, the next open creates a fresh block.
    static bool Remove(std::string_view name);

  private:
    void* data_ = nullptr;
    std::size_t size_ = 0;
    bool created_ = false;
};

}  // namespace os
