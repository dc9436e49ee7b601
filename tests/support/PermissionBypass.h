// A mode for a while, and root's way past it set aside.
//
// Root passes over a file's mode: CAP_DAC_OVERRIDE over every permission (and over a folder's read and search
// permissions), CAP_DAC_READ_SEARCH over read and search permissions. `WithoutBypass` takes the ones named
// out of this thread's effective set for its lifetime, so that a test running as root meets a mode as any
// user does; it puts back what it took out. A process without them is left as it is.
#pragma once

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>

class WithoutBypass {
  public:
    static constexpr unsigned kWrite = 1u << CAP_DAC_OVERRIDE;
    static constexpr unsigned kReadAndWrite = kWrite | 1u << CAP_DAC_READ_SEARCH;

    explicit WithoutBypass(unsigned capabilities) {
        Data data{};
        if (!Get(data) || (data[0].effective & capabilities) == 0) {
            return;
        }
        const unsigned taken = data[0].effective & capabilities;
        data[0].effective &= ~taken;
        if (Set(data)) {
            taken_ = taken;
        }
    }
    ~WithoutBypass() {
        Data data{};
        if (taken_ != 0 && Get(data)) {
            data[0].effective |= data[0].permitted & taken_;
            Set(data);
        }
    }
    WithoutBypass(const WithoutBypass&) = delete;
    WithoutBypass& operator=(const WithoutBypass&) = delete;

  private:
    using Data = __user_cap_data_struct[_LINUX_CAPABILITY_U32S_3];
    static bool Get(Data& data) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        return ::syscall(SYS_capget, &header, data) == 0;
    }
    static bool Set(Data& data) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        return ::syscall(SYS_capset, &header, data) == 0;
    }

    unsigned taken_ = 0;
};

// `path` takes `mode` for the lifetime of the object, and its own mode back afterwards.
class ModeFor {
  public:
    ModeFor(std::string path, mode_t mode) : path_(std::move(path)), old_(Of(path_)) {
        ::chmod(path_.c_str(), mode);
    }
    ~ModeFor() { ::chmod(path_.c_str(), old_); }
    ModeFor(const ModeFor&) = delete;
    ModeFor& operator=(const ModeFor&) = delete;

    static mode_t Of(const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0755;
    }

  private:
    std::string path_;
    mode_t old_;
};
