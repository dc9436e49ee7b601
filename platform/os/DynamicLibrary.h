// A shared library loaded at run time (dlopen/dlsym). Always by absolute path: a library is never looked up
// in the search path, so that nobody can slip another one in. FolderOf finds the folder of the library (or
// program) that contains a given address — how a library finds the files installed beside itself.
#pragma once

#include <string>

namespace os {

class DynamicLibrary {
  public:
    DynamicLibrary() = default;
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Loads the library at `absolutePath` (a relative path is refused); closes any library held before.
    bool Open(const std::string& absolutePath);
    void Close();
    bool IsOpen() const { return handle_ != nullptr; }

    // The address of an exported symbol, or nullptr.
    void* Symbol(const char* name) const;
    // The same as a function pointer: `auto f = lib.Function<int (*)(int)>("Name");`.
    template <typename F>
    F Function(const char* name) const {
        return reinterpret_cast<F>(Symbol(name));
    }

    // What went wrong in the last Open or Symbol that failed.
    const std::string& Error() const { return error_; }

    // The folder, with a trailing '/', of the shared object (or the program) that contains `address`; empty
    // when the address belongs to none.
    static std::string FolderOf(const void* address);

  private:
    void* handle_ = nullptr;
    mutable std::string error_;
};

}  // namespace os
