#include "platform/os/DynamicLibrary.h"

#include <dlfcn.h>

#include "platform/os/ProgramInfo.h"

namespace os {

namespace {

std::string LastDlError() {
    const char* e = dlerror();
    return e != nullptr ? e : "unknown error";
}

}  // namespace

DynamicLibrary::~DynamicLibrary() {
    Close();
}

bool DynamicLibrary::Open(const std::string& absolutePath) {
    Close();
    if (absolutePath.empty() || absolutePath[0] != '/') {
        error_ = "not an absolute path: " + absolutePath;
        return false;
    }
    handle_ = dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        error_ = LastDlError();
        return false;
    }
    error_.clear();
    return true;
}

void DynamicLibrary::Close() {
    if (handle_ != nullptr) {
        dlclose(handle_);
        handle_ = nullptr;
    }
}

void* DynamicLibrary::Symbol(const char* name) const {
    if (handle_ == nullptr) {
        error_ = "no library loaded";
        return nullptr;
    }
    dlerror();
    void* p = dlsym(handle_, name);
    if (p == nullptr) {
        error_ = LastDlError();
    }
    return p;
}

std::string DynamicLibrary::FolderOf(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) {
        return {};
    }
    std::string file = info.dli_fname;
    // Libraries carry the path they were loaded from; the program itself is named as it was started
    // (argv[0]), which need not be a path at all, so its own file name is taken instead.
    if (file.empty() || file[0] != '/') {
        return ProgramFolder();
    }
    return file.substr(0, file.rfind('/') + 1);
}

}  // namespace os
