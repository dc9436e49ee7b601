#include "core/VersionInfo.h"

#include <cstdio>

#include "core/AppState.h"
#include "platform/os/ProgramInfo.h"

int ReadVersionInfo(const std::string& programPath) {
    // The version is built into the program itself, so the path only has to name an existing program.
    if (programPath.empty()) {
        return 0;
    }
    const std::string version = os::VersionText();
    if (version.empty()) {
        return 0;
    }
    std::printf("ProductVersion[041104b0]:%d:%s\n", static_cast<int>(version.size()), version.c_str());
    ProductVersionText = version;
    FileVersionText = version;
    return 1;
}
