// A text log in a folder of the program folder: lines appended in CP932 with CR LF, each whole or not at all
// (a line the disk cannot take whole is cut back), the folder made when missing, every failure silent (a log
// never stops the work it records).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

class LogFile {
  public:
    LogFile(const std::string& appFolder, const std::string& folder, const std::string& name);

    // When the file has reached `limit` bytes, its first `lines` lines go (DropFirstLinesAtSize).
    struct Trim {
        std::uintmax_t limit = 0;
        int lines = 0;
    };

    // Appends one UTF-8 line after the trim, if one is given, in the order of the program's log writes
    // (os::WriteInOrder): the caller never waits for another program that holds the log's lock, and the line
    // goes in once that program lets go; a line that fails for another reason is lost as on a full disk.
    void AppendInOrder(const std::string& utf8Line, std::optional<Trim> trim = std::nullopt) const;

    // Appends one UTF-8 line, waiting for the log's lock; false when the folder or the file could not be
    // opened or the line could not be written whole (the file then stays as it was).
    bool Append(const std::string& utf8Line) const;

    // When the file has reached `limit` bytes, drops its first `lines` lines through a work file of this
    // program's own beside it, which then takes the log's name; under the lock the appends take, so that no
    // line another program appends meanwhile is lost.
    void DropFirstLinesAtSize(std::uintmax_t limit, int lines) const;

  private:
    std::filesystem::path folder_;
    std::filesystem::path path_;
};
