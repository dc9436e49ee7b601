/*
 * Writes the default settings file into a program folder only when it is absent. Content builds
 * the text from the shared key table, and Install writes those bytes to NewFile's temporary path
 * before publishing them under the final name.
 */
#include "install/SettingsFileInstaller.h"

#include <cerrno>
#include <fstream>
#include <string_view>
#include <system_error>

#include "core/SettingsKeys.h"
#include "install/NewFile.h"
#include "platform/text/Text.h"

namespace install {

std::string SettingsFileInstaller::Content() {
    // Every key at the value the program takes when it is absent, a blank line after each section.
    std::string utf8;
    // An empty section means no header has been written yet, so no blank line comes before the
    // first header.
    std::string_view section;
    for (const settings_keys::SettingKey& k : settings_keys::kSettingKeys) {
        // Keys of one section must sit next to each other in the table, or the section gets a
        // second header. For example, sections A, A, B give "[A]", two keys, a blank line, then
        // "[B]".
        if (k.section != section) {
            if (!section.empty()) {
                utf8 += "\r\n";
            }
            section = k.section;
            utf8 += "[" + std::string(section) + "]\r\n";
        }
        utf8 += std::string(k.key) + "=" + std::string(k.fallback) + "\r\n";
    }
    utf8 += "\r\n";
    return text::ToCp932(utf8);
}

bool SettingsFileInstaller::Install(const std::filesystem::path& programDir) {
    std::filesystem::create_directories(programDir);
    const std::filesystem::path target = programDir / kFileName;
    if (std::filesystem::exists(target)) {
        return false;
    }
    NewFile file(target);
    {
        // Binary mode keeps the CRLF line ends already in the bytes from being translated again.
        std::ofstream out(file.TempPath(), std::ios::binary | std::ios::trunc);
        const std::string bytes = Content();
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        // The stream is checked after close, so a failed final flush is reported too.
        if (!out) {
            throw std::system_error(errno, std::generic_category(), "write " + file.TempPath().string());
        }
    }
    return file.Publish();
}

}  // namespace install
