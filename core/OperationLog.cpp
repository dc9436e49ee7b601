#include "core/OperationLog.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/AppState.h"
#include "core/DebugLog.h"
#include "core/OpeLogLine.h"
#include "core/TimeStamp.h"
#include "platform/os/FileAppend.h"
#include "platform/os/FileReplace.h"
#include "platform/os/LogQueue.h"
#include "platform/text/Text.h"

namespace {

constexpr std::size_t kTrimAt = 1000;
constexpr std::size_t kKeep = 900;
// What the trim reads of the log: its end, a line more than the trim counts. Whatever comes first may be the
// end of a line, which is not taken for an entry (OpeLogLine::WholeLines). A log of any size (another member
// may have made it any size) is trimmed within this bound.
constexpr std::size_t kReadBytes = (kTrimAt + 1) * OpeLogLine::kLineBytes;

std::string OperationLogFolder() {
    return AppFolder + "OPE";
}

}  // namespace

std::string OperationLogPath() {
    return OperationLogFolder() + "/OPE.LOG";
}

void WriteOperationLog(const OpeLogEntry* entry) {
    if (entry == nullptr) {
        return;
    }
    os::MakeFolder(OperationLogFolder());
    // Stamped now, written in order when another program lets go of the log.
    os::AppendInOrder(OperationLogPath(), OpeLogLine::Build(*entry, LocalNow()));
}

std::optional<std::string> ReadOperationLog() {
    const std::string path = OperationLogPath();
    // Every entry of a log the program wrote, however long a run or the other members' open programs kept it
    // from the trim; of a larger one, the newest that fit in the bound.
    std::optional<std::string> data = os::ReadEnd(path, os::kMaxLogBytes);
    if (data) {
        *data += os::QueuedBytes(path);
    }
    return data;
}

namespace {

// The newest kKeep whole lines of a log that holds kTrimAt or more, or is larger than what is read of it;
// nothing for a shorter log, which stays as it is.
std::optional<std::string> Trimmed(const std::string& end, bool whole) {
    const std::vector<std::string_view> lines = OpeLogLine::WholeLines(end);
    if (whole && lines.size() < kTrimAt) {
        return std::nullopt;
    }
    std::string kept;
    kept.reserve(kKeep * OpeLogLine::kLineBytes);
    for (std::size_t i = lines.size() > kKeep ? lines.size() - kKeep : 0; i < lines.size(); ++i) {
        kept += lines[i];
    }
    return kept;
}

// How the shut-down tells an entry of the log at `path` it could not write: the operation log's by its
// fields, any other log's line as it is.
std::string UnwrittenText(const std::string& path, const std::string& entry) {
    std::string line;
    if (path == OperationLogPath()) {
        for (const OpeLogLine::Slot slot :
             {OpeLogLine::kTime, OpeLogLine::kTermId, OpeLogLine::kKind, OpeLogLine::kDetail,
              OpeLogLine::kResult, OpeLogLine::kOperator}) {
            const std::string field = OpeLogLine::Field(entry, slot);
            const std::string_view shown = text::Trim(field);
            line += std::string(line.empty() || shown.empty() ? "" : " ") + std::string(shown);
        }
        return line;
    }
    line = text::FromCp932(entry);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    return line;
}

// Tells on standard error, and in the debug log when `toDebugLog`, once for each log and reason, what the
// shut-down could not write, and then the entries themselves, so that none is lost without a trace.
void TellUnwritten(const os::Unwritten& lost, bool toDebugLog) {
    const std::string summary = os::UnwrittenSummary(lost);
    std::fprintf(stderr, "%s\n", summary.c_str());
    if (toDebugLog) {
        WriteDebugLog("%s", 1, summary.c_str());
    }
    for (const std::string& entry : lost.entries) {
        const std::string line = UnwrittenText(lost.path, entry);
        std::fprintf(stderr, "  %s\n", line.c_str());
        if (toDebugLog) {
            WriteDebugLog("  %s", 1, line.c_str());
        }
    }
}

}  // namespace

void RotateOperationLog() {
    // Behind every entry of this run, so that the trim counts them all; under the lock the appends take, so
    // that no entry another program writes meanwhile is lost.
    const std::string path = OperationLogPath();
    os::WriteInOrder([path](os::LockWait wait) { return os::RewriteEnd(path, Trimmed, kReadBytes, wait); });
    const std::vector<os::Unwritten> unwritten = os::FinishWritesInOrder();
    // A debug log whose lock another program kept past the wait would take none of it either: the end of the
    // process would give those lines up too, and tell that log's loss a second time.
    const std::string debugLog = DebugLogPath();
    const bool debugLogHeld = std::any_of(unwritten.begin(), unwritten.end(), [&](const os::Unwritten& lost) {
        return lost.why == os::Written::LockHeld && lost.path == debugLog;
    });
    for (const os::Unwritten& lost : unwritten) {
        TellUnwritten(lost, !debugLogHeld);
    }
}
