// A folder no file can be written into, as on a read-only medium, for the lifetime of the object: its mode
// loses every write bit, and a test running as root (which passes over a mode) sets aside its capability to
// do so meanwhile (WithoutBypass). `Holds` tells whether a write is really refused: where neither works, the
// caller skips with the reason.
#pragma once

#include <cstdio>
#include <string>

#include "support/PermissionBypass.h"

class ReadOnlyFolder {
  public:
    explicit ReadOnlyFolder(std::string folder)
        : folder_(std::move(folder)), mode_(folder_, ModeFor::Of(folder_) & ~static_cast<mode_t>(0222)) {}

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
    std::string folder_;
    ModeFor mode_;
    WithoutBypass bypass_{WithoutBypass::kWrite};
};
