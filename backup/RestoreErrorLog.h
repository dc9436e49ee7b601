// RestoreError.txt of a backup folder: the first line of a terminal's restore empties the file, the next ones
// are appended. Each line is opened, written in CP932 with CR LF, whole or not at all, and closed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace backup {

class RestoreErrorLog {
  public:
    static constexpr const char* kFileName = "RestoreError.txt";

    void SetFolder(std::string folder) { folder_ = std::move(folder); }
    // The lines go to `lines` (without their line ends) instead of the file; nullptr: back to the file.
    void CollectInto(std::vector<std::string>* lines) { collected_ = lines; }
    // A new terminal: its first line replaces the file.
    void Reset() {
        started_ = false;
        first_.clear();
        lost_ = false;
    }
    bool Started() const { return started_; }
    // The terminal's first line, and whether any line of it did not reach the file (a full disk, a folder
    // that takes no file): the file then cannot tell the reason, and the restore's box names the first line
    // itself.
    const std::string& FirstLine() const { return first_; }
    bool LinesLost() const { return lost_; }
    std::string Path() const;

    // One line by code (-1 file not opened, -3 rows not written, -4 rows not cleared, -20 TERM_ID,
    // -21/-22/-23 field checks, -24 a file cut short: `field` names the file, `row` its line, 0 the header);
    // any other code opens (and, first, empties) the file without a line.
    void Write(int code, std::string_view table, std::string_view termId = {}, std::string_view field = {},
               int row = 0);

  private:
    std::string folder_;
    bool started_ = false;
    std::string first_;
    bool lost_ = false;
    std::vector<std::string>* collected_ = nullptr;
};

}  // namespace backup
