/*
 * Creates each folder named in kNames under the data folder if it is not already a directory, in
 * kNames order, and returns the names of the folders it created.
 */
#include "install/DataFolders.h"

#include <cerrno>
#include <system_error>

#include "platform/os/FileReplace.h"

namespace install {

std::vector<std::string> DataFolders::Install(const std::filesystem::path& dataDir) {
    std::vector<std::string> made;
    for (const char* name : kNames) {
        const std::filesystem::path folder = dataDir / name;
        std::error_code ec;
        // If is_directory reports an error through ec, the entry is treated as not a folder, and
        // MakeFolder is asked to create it.
        if (std::filesystem::is_directory(folder, ec)) {
            continue;
        }
        if (!os::MakeFolder(folder.string())) {
            throw std::system_error(errno, std::generic_category(), folder.string());
        }
        made.emplace_back(name);
    }
    return made;
}

}  // namespace install
