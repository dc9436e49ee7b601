// Creates the management database MDB/KR7720RMT.MDB of a program folder with its tables M_TERMINFO and
// M_USER, when the file is missing. An existing file is never touched.
#pragma once

#include <filesystem>

namespace install {

class SystemDbInstaller {
  public:
    static constexpr const char* kFolder = "MDB";
    static constexpr const char* kFileName = "KR7720RMT.MDB";

    // True when the file was created, false when one was there already. Throws sql::Error or
    // std::system_error on failure, leaving no file behind.
    static bool Install(const std::filesystem::path& programDir);
};

}  // namespace install
