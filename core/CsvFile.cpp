#include "core/CsvFile.h"

#include "core/AppState.h"
#include "platform/os/FileAppend.h"
#include "platform/os/FileReplace.h"
#include "platform/text/Text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

std::string CsvField(std::string_view utf8) {
    if (utf8.find_first_of(",\"\r\n") == std::string_view::npos) {
        return std::string(utf8);
    }
    std::string quoted = "\"";
    for (const char c : utf8) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    quoted += '"';
    return quoted;
}

std::string CsvFileBytes(const std::vector<CsvLine>& lines) {
    std::string out;
    for (const CsvLine& line : lines) {
        std::string utf8;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (i > 0) {
                utf8 += ',';
            }
            utf8 += CsvField(line[i]);
        }
        // In CP932 a trail byte is never a comma, a quote, CR or LF, so quoting before converting holds.
        out += text::ToCp932(utf8);
        out += "\r\n";
    }
    return out;
}

bool WriteCsvFile(const std::string& path, const std::vector<CsvLine>& lines) {
    // Through a file of this process's own beside it: a reader finds the old file or the whole new one, and a
    // file this user may not write stays as it is.
    return os::WriteAndRename(path, CsvFileBytes(lines), std::nullopt);
}

std::string ProgramSubfolder(std::string_view name) {
    const std::string folder = (std::filesystem::path(AppFolder) / name).string();
    // Made in the data folder as the door walks to it: never through another member's link.
    if (os::MakeFolder(folder)) {
        return folder + "/";
    }
    return AppFolder;
}
