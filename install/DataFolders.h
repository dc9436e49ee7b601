// The folders of a data folder that the program would otherwise make on its first use of them: the operation
// log's, the link logs', and those the log viewers save into. Made by the installer, they take the group
// commands an administrator runs on the data folder, and no operator owns one of them.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace install {

class DataFolders {
  public:
    static constexpr std::array<const char*, 5> kNames = {"OPE", "COMM", "FTP", "RIREKI", "ERR"};

    // Makes each folder that is missing (0777 less the umask); the names of those made. Throws
    // std::system_error when one cannot be made or its name is taken by something else than a folder.
    static std::vector<std::string> Install(const std::filesystem::path& dataDir);
};

}  // namespace install
