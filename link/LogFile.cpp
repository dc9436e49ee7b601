#include "link/LogFile.h"

#include "platform/os/FileAppend.h"
#include "platform/os/FileReplace.h"
#include "platform/os/LogQueue.h"
#include "platform/text/Text.h"

#include <optional>

namespace fs = std::filesystem;

namespace {

// The largest log a trim reads (os::kMaxLogBytes). The program trims its logs at a few megabytes (the FTP log
// at 2,048,000 bytes, ten lines at a time); a log beyond the bound would also be written back at each line.
// Such a log is left as it is, unread; lines are still appended to it.
constexpr std::uintmax_t kMaxTrimmedBytes = os::kMaxLogBytes;

std::string Cp932Line(const std::string& utf8Line) {
    return text::ToCp932(utf8Line) + "\r\n";
}

os::Written DropFirstLines(const std::string& path, std::uintmax_t limit, int lines, os::LockWait wait) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec || size < limit || size > kMaxTrimmedBytes) {
        return os::Written::No;
    }
    // Measured again under the lock the appends take: another program may have trimmed it meanwhile.
    const auto rewrite = [&](const std::string& data) -> std::optional<std::string> {
        if (data.size() < limit) {
            return std::nullopt;
        }
        std::size_t start = 0;
        for (int skipped = 0; skipped < lines && start < data.size(); ++skipped) {
            const std::size_t end = data.find('\n', start);
            start = end == std::string::npos ? data.size() : end + 1;
        }
        return data.substr(start);
    };
    return os::RewriteWhole(path, rewrite, kMaxTrimmedBytes, wait);
}

}  // namespace

LogFile::LogFile(const std::string& appFolder, const std::string& folder, const std::string& name)
    : folder_(fs::path(appFolder) / folder), path_(folder_ / name) {}

bool LogFile::Append(const std::string& utf8Line) const {
    // Made in the data folder as the door walks to it: never through another member's link.
    return os::MakeFolder(folder_.string()) && os::AppendWhole(path_.string(), Cp932Line(utf8Line));
}

void LogFile::DropFirstLinesAtSize(std::uintmax_t limit, int lines) const {
    DropFirstLines(path_.string(), limit, lines, os::LockWait::Patient);
}

void LogFile::AppendInOrder(const std::string& utf8Line, std::optional<Trim> trim) const {
    if (!os::MakeFolder(folder_.string())) {
        return;
    }
    const std::string path = path_.string();
    const std::string bytes = Cp932Line(utf8Line);
    os::WriteInOrder(
        [path, bytes, trim](os::LockWait wait) {
            // A trim done once and then run again finds the log below its limit and leaves it.
            if (trim && DropFirstLines(path, trim->limit, trim->lines, wait) == os::Written::LockHeld) {
                return os::Written::LockHeld;
            }
            return os::AppendWhole(path, bytes, wait);
        },
        path, bytes);
}
