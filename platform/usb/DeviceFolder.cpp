/*
 * Finds where reader sockets live and lists them: DeviceFolder picks the folder from the
 * environment, IsReaderNode accepts only sockets with a non-hidden name, checked without following
 * links, and ListReaders applies that test to each folder entry and returns sorted full paths.
 */
#include "platform/usb/DeviceFolder.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace usb {

std::string DeviceFolder() {
    const char* folder = std::getenv("QUILMAR_USB_DIR");
    std::string path = folder != nullptr && folder[0] != '\0' ? folder : "/run/quilmar/usb";
    // Trailing slashes are stripped so that joined paths get exactly one '/', while "/" itself is
    // kept because the size must exceed 1; for example "/tmp/usb//" becomes "/tmp/usb".
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

bool IsHiddenName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    // The name starts after the last '/'; a path ending in '/' has an empty name and counts as not
    // hidden.
    return start < path.size() && path[start] == '.';
}

bool IsReaderNode(const std::string& path) {
    struct stat st {};
    return !IsHiddenName(path) && lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

std::vector<std::string> ListReaders(const std::string& folder) {
    std::vector<std::string> readers;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (!dir) {
        return readers;
    }
    while (const dirent* entry = readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        const std::string path = folder + "/" + name;
        if (IsReaderNode(path)) {
            readers.push_back(path);
        }
    }
    // Sorting makes the result independent of the order readdir happens to give.
    std::sort(readers.begin(), readers.end());
    return readers;
}

}  // namespace usb
