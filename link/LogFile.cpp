#include "link/LogFile.h"

#include "platform/os/FileAppend.h"
#include "platform/text/Text.h"

#include <optional>

namespace fs = std::filesystem;

LogFile::LogFile(const std::string& appFolder, const std::string& folder, const std::string& name)
    : folder_(fs::path(appFolder) / folder), path_(folder_ / name) {}

bool LogFile::Append(const std::string& utf8Line) {
    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (!fs::is_directory(folder_, ec)) {
        return false;
    }
    return os::AppendWhole(path_.string(), text::ToCp932(utf8Line) + "\r\n");
}

void LogFile::DropFirstLinesAtSize(std::uintmax_t limit, int lines) {
    std::error_code ec;
    const auto size = fs::file_size(path_, ec);
    if (ec || size < limit) {
        return;
    }
    // Measured again under the lock the appends take: another program may have trimmed it meanwhile.
    os::RewriteWhole(path_.string(), [&](const std::string& data) -> std::optional<std::string> {
        if (data.size() < limit) {
            return std::nullopt;
        }
        std::size_t start = 0;
        for (int skipped = 0; skipped < lines && start < data.size(); ++skipped) {
            const std::size_t end = data.find('\n', start);
            start = end == std::string::npos ? data.size() : end + 1;
        }
        return data.substr(start);
    });
}
