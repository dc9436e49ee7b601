/*
 * Reads the program's own path from the /proc/self/exe link and cuts its folder from it.
 */
#include "platform/os/ProgramInfo.h"

#include <unistd.h>

#include <climits>

#include "platform/os/BuildVersion.h"

namespace os {

std::string ProgramPath() {
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) {
        return {};
    }
    return std::string(buf, static_cast<std::size_t>(n));
}

std::string ProgramFolder() {
    const std::string path = ProgramPath();
    const std::size_t slash = path.rfind('/');
    // Example: "/opt/app/bin/run" gives "/opt/app/bin/"; a path without '/' gives an empty string.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string VersionText() {
    return kBuildVersion;
}

}  // namespace os
