// A folder no file can be written into, as on a read-only medium, for the lifetime of the object: its mode
// loses every write bit, and a test running as root (which passes over a mode) sets aside its capability to
// do so (CAP_DAC_OVERRIDE, from this thread's effective set) meanwhile. `Holds` tells whether a write is
// really refused: where neither works, the caller skips with the reason.
#pragma once

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <string>

class ReadOnlyFolder {
  public:
    explicit ReadOnlyFolder(std::string folder) : folder_(std::move(folder)) {
        struct stat st {};
        ::stat(folder_.c_str(), &st);
        mode_ = st.st_mode & 07777;
        ::chmod(folder_.c_str(), mode_ & ~static_cast<mode_t>(0222));
        overrideDropped_ = SetDacOverride(false);
    }
    ~ReadOnlyFolder() {
        if (overrideDropped_) {
            SetDacOverride(true);
        }
        ::chmod(folder_.c_str(), mode_);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // True when a new file in the folder is refused.
    bool Holds() const {
        const std::string probe = folder_ + "/.write-probe";
        std::FILE* f = std::fopen(probe.c_str(), "wb");
        if (f == nullptr) {
            return true;
        }
        std::fclose(f);
        std::remove(probe.c_str());
        return false;
    }

  private:
    // Takes CAP_DAC_OVERRIDE out of, or back into, the effective set; true when it was there to take out.
    static bool SetDacOverride(bool on) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
        if (::syscall(SYS_capget, &header, data) != 0) {
            return false;
        }
        constexpr unsigned kBit = 1u << CAP_DAC_OVERRIDE;
        if (on) {
            data[0].effective |= data[0].permitted & kBit;
        } else if ((data[0].effective & kBit) == 0) {
            return false;
        } else {
            data[0].effective &= ~kBit;
        }
        return ::syscall(SYS_capset, &header, data) == 0;
    }

    std::string folder_;
    mode_t mode_ = 0755;
    bool overrideDropped_ = false;
};
