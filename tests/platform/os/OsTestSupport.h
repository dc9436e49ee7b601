// What the platform/os tests share: a private runtime folder per test, the peer program, waiting for a file.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/os/Clock.h"
#include "platform/os/ProgramInfo.h"

namespace ostest {

// Every test gets a runtime folder of its own (tests run in parallel), which the peers it starts inherit.
class RuntimeTest : public testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/quilmar-ostest-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        hadOld_ = old != nullptr;
        if (hadOld_)
            old_ = old;
        setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    }
    void TearDown() override {
        if (hadOld_) {
            setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
        } else {
            unsetenv("XDG_RUNTIME_DIR");
        }
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // A name no other test (or earlier run) uses, for the kernel-wide semaphores and shared memory.
    static std::string UniqueName(const std::string& stem) {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        return stem + "-" + info->name() + "-" + std::to_string(getpid());
    }
    std::string dir_;

  private:
    bool hadOld_ = false;
    std::string old_;
};

inline std::string PeerPath() {
    return os::ProgramFolder() + "test_platform_os_peer";
}

// Waits up to `timeoutMs` for `path` to exist.
inline bool WaitForFile(const std::string& path, int timeoutMs = 10000) {
    return os::PollUntil(timeoutMs, 2, [&] { return std::filesystem::exists(path); });
}

}  // namespace ostest
