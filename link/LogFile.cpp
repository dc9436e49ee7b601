#include "link/LogFile.h"

#include "platform/os/FileAppend.h"
#include "platform/text/Text.h"

#include <fstream>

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

void LogFile::DropFirstLinesAtSize(std::uintmax_t limit, int lines, const std::string& workName) {
    std::error_code ec;
    const auto size = fs::file_size(path_, ec);
    if (ec || size < limit) {
        return;
    }
    const fs::path work = folder_ / workName;
    {
        std::ifstream in(path_, std::ios::binary);
        std::ofstream out(work, std::ios::binary | std::ios::trunc);
        if (!in || !out) {
            return;
        }
        std::string line;
        for (int skipped = 0; skipped < lines && std::getline(in, line); ++skipped) {
        }
        // Inserting an empty remainder sets the stream's failure bit: an empty remainder is an empty log,
        // not a failed write.
        if (in.peek() != std::char_traits<char>::eof()) {
            out << in.rdbuf();
        }
        out.close();
        if (!out) {
            fs::remove(work, ec);
            return;
        }
    }
    fs::rename(work, path_, ec);
}
