/*
 * Makes one scratch folder per process on the first call and keeps its path. It sets AppFolder on
 * every call, and an atexit handler removes the folder at normal exit.
 */
#include "tests/fuzz/support/TempFolder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "core/AppState.h"
#include "tests/fuzz/support/Check.h"

namespace fuzzsupport {

const std::string& ScratchProgramFolder() {
    static const std::string folder = [] {
        const bool shm = std::filesystem::is_directory("/dev/shm");
        std::string pattern =
            (shm ? std::string("/dev/shm") : std::filesystem::temp_directory_path().string()) +
            "/quilmar-fuzz-XXXXXX";
        FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr);
        // A copy with static storage, because the atexit callback must be a lambda without
        // captures and can name only statics.
        static const std::string made = pattern;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(made, ec);
        });
        return pattern + "/";
    }();
    AppFolder = folder;
    return folder;
}

}  // namespace fuzzsupport
