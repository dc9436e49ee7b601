/*
 * Turns a restore error code into one message line and sends it either into a caller's list or
 * into the log file in the folder. Write keeps per-terminal state: the first line, whether the
 * file has already been emptied for this terminal, and whether any line failed to reach it. Reset
 * clears that state between terminals, and SetFolder must be called before the first write to the
 * file.
 */
#include "backup/RestoreErrorLog.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/os/FileAppend.h"
#include "platform/os/FileOpen.h"
#include "platform/os/FileReplace.h"
#include "platform/text/Text.h"

namespace backup {

std::string RestoreErrorLog::Path() const {
    return folder_ + "/" + kFileName;
}

namespace {

// The views are copied into std::string because %s needs null-terminated text; an unknown code
// gives an empty string, which Write takes as a request to open the file without adding a line.
std::string LineFor(int code, std::string_view table, std::string_view termId, std::string_view field,
                    int row) {
    const std::string t(table);
    const std::string id(termId);
    const std::string f(field);
    switch (code) {
        case -1:
            return text::StrPrintf("リストアファイル %s がオープンできませんでした", t.c_str());
        case -3:
            return text::StrPrintf("%s の内容がＭＤＢに書き込めませんでした", t.c_str());
        case -4:
            return text::StrPrintf("%s の初期化に失敗しました", t.c_str());
        case -20:
            return text::StrPrintf("MDB_NAME[%s] TERM_ID[%s] : TERM_ID 不正", t.c_str(), id.c_str());
        case -21:
            return text::StrPrintf("MDB_NAME[%s] TERM_ID[%s] FILD_NAME[%s] ROW[%d] : 数値範囲不正", t.c_str(),
                                   id.c_str(), f.c_str(), row);
        case -22:
            return text::StrPrintf("MDB_NAME[%s] TERM_ID[%s] FILD_NAME[%s] ROW[%d] : 設定内容不正", t.c_str(),
                                   id.c_str(), f.c_str(), row);
        case -23:
            return text::StrPrintf("MDB_NAME[%s] TERM_ID[%s] FILD_NAME[%s] ROW[%d] : 文字列長不正", t.c_str(),
                                   id.c_str(), f.c_str(), row);
        case -24:
            return text::StrPrintf("MDB_NAME[%s] TERM_ID[%s] FILE[%s] ROW[%d] : ファイルが途中で切れています",
                                   t.c_str(), id.c_str(), f.c_str(), row);
        default:
            return {};
    }
}

}  // namespace

void RestoreErrorLog::Write(int code, std::string_view table, std::string_view termId, std::string_view field,
                            int row) {
    // Collecting skips the file and the first-line and lost bookkeeping entirely; empty lines from
    // unknown codes are dropped.
    if (collected_ != nullptr) {
        if (std::string line = LineFor(code, table, termId, field, row); !line.empty()) {
            collected_->push_back(std::move(line));
        }
        return;
    }
    const std::string path = Path();
    const std::string line = LineFor(code, table, termId, field, row);
    // An empty first line leaves first_ empty, so the next non-empty line fills it.
    if (first_.empty()) {
        first_ = line;
    }
    if (!started_) {
        // Emptied only where this user may write it (a read-only file stays, also for root) and opened in
        // place: no link of another user is followed, and anything but a regular file fails at once.
        const int fd =
            os::MayReplace(path) ? os::OpenInPlace(path, O_WRONLY | O_CREAT | O_TRUNC, os::kNewFileMode) : -1;
        // started_ stays false, so the next Write tries again to empty and open the file; a line
        // counts as lost only when it had text.
        if (fd < 0) {
            lost_ = lost_ || !line.empty();
            return;
        }
        ::close(fd);
        started_ = true;
    }
    if (line.empty()) {
        return;
    }
    // Each line is converted to CP932 and ended with CR LF; any append that fails marks the
    // terminal's lines as lost.
    if (!os::AppendWhole(path, text::ToCp932(line) + "\r\n")) {
        lost_ = true;
    }
}

}  // namespace backup
