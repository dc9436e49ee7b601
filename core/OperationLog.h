// The operation log OPE/OPE.LOG: fixed 168-byte CP932 lines, oldest first, trimmed to the newest 900 entries
// at shut-down once it holds 1000.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

enum OpeLogKind : std::uint16_t {
    OpeSystemStart = 0,           // "システム起動"
    OpeSystemEnd = 1,             // "システム終了"
    OpeLogin = 2,                 // "ログイン"
    OpeLogout = 3,                // "ログアウト"
    OpeUserRegistration = 4,      // "ユーザ登録"
    OpeEnvSettings = 5,           // "環境設定"
    OpeTerminalRegistration = 6,  // "送信機登録"
    OpeTerminalControl = 7,       // "端末制御"
};

enum OpeLogResult : std::uint16_t {
    OpeResultOk = 0,    // "正常"
    OpeResultNg = 1,    // "異常"; any other value leaves the result blank
    OpeResultNone = 2,  // neither: an operation the operator called off half way
};

struct OpeLogEntry {
    std::string TermId;  // up to 8 characters; empty for program-wide operations
    std::uint16_t Kind = OpeSystemStart;
    std::string Detail;  // up to 64 CP932 bytes
    std::uint16_t Result = OpeResultOk;
    std::string Operator;  // USER_NAME of the logged-in user, up to 32 CP932 bytes
};

// Appends one line, whole or not at all: a line the disk cannot take whole is cut back, so that the log
// keeps whole lines. A folder or file that cannot be made, or a full disk, loses the entry silently. An entry
// that finds the log's lock held (another program writing or trimming the log) keeps the time it was made and
// is written by a thread of the program once the lock is let go, however long that takes, after every earlier
// entry (os::AppendInOrder): the caller never waits, and the windows go on painting.
void WriteOperationLog(const OpeLogEntry* entry);

// At shut-down: keeps the newest 900 entries once the log holds 1000 or more whole lines
// (OpeLogLine::WholeLines: a line cut short is neither counted nor kept), or is larger than a log of 1001
// lines (only its end is read: a log of any size is trimmed back). The trim comes after every entry still
// waiting for the lock; the program waits for them and the trim as long as writing them takes, but no more
// than ten seconds in all while another program holds a log's lock (os::FinishWritesInOrder), and an entry
// still not written then is never written. What could not be written is told on standard error and in the
// debug log (unless it is the debug log's lock that another program kept), once for each log with its count
// and why (another program's lock, a full disk, a refusal), followed by the entries themselves. The trimmed
// copy is written beside the log and renamed over it, so that a failure at any step leaves the whole old log
// in place; the lock the appends take is held from the read to the rename, so that no entry another program
// appends meanwhile is lost.
void RotateOperationLog();

// The log, or of a log beyond os::kMaxLogBytes its end within that bound (what comes first may then be the
// end of a line), followed by the entries of this program still waiting for its lock; nothing when it is not
// a file that can be read.
std::optional<std::string> ReadOperationLog();

// <data folder>OPE/OPE.LOG
std::string OperationLogPath();
