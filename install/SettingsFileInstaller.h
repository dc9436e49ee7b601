// Puts the default settings file KR7720RMT.INI into a program folder when it is missing: every key the
// program reads, at the value it uses when the key is absent, in CP932 with CRLF line ends. An existing file
// is never touched.
#pragma once

#include <filesystem>
#include <string>

namespace install {

class SettingsFileInstaller {
  public:
    static constexpr const char* kFileName = "KR7720RMT.INI";

    // The bytes of the default file.
    static std::string Content();

    // True when the file was written, false when one was there already. Throws std::system_error on failure,
    // leaving no file behind.
    static bool Install(const std::filesystem::path& programDir);
};

}  // namespace install
