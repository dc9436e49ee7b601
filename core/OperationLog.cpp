#include "core/OperationLog.h"

#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/AppState.h"
#include "core/OpeLogLine.h"
#include "core/TimeStamp.h"
#include "platform/os/FileAppend.h"
#include "platform/os/FileReplace.h"
#include "platform/os/LogQueue.h"

namespace {

constexpr std::size_t kTrimAt = 1000;
constexpr std::size_t kKeep = 900;
// The largest log that is read, for the history screen or the trim. The trim at each shut-down keeps it near
// 1000 lines of 168 bytes; a run would have to log a hundred thousand operations to come near this bound, so
// a larger log is none this program wrote (another member may have made it any size: reading it whole would
// take as much memory). It is then neither read nor trimmed, as a log that cannot be read.
constexpr std::size_t kMaxLogBytes = std::size_t{16} << 20;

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
    std::optional<std::string> data = os::ReadWhole(path, kMaxLogBytes);
    if (data) {
        *data += os::QueuedBytes(path);
    }
    return data;
}

void RotateOperationLog() {
    // Every entry of this run goes in before the log is counted.
    os::FinishWritesInOrder();
    // Counted and copied under the lock the appends take, so that no entry another program writes meanwhile
    // is lost, and only from a log read whole.
    os::RewriteWhole(
        OperationLogPath(),
        [](const std::string& data) -> std::optional<std::string> {
            const std::vector<std::string_view> lines = OpeLogLine::WholeLines(data);
            if (lines.size() < kTrimAt) {
                return std::nullopt;
            }
            std::string kept;
            kept.reserve(kKeep * OpeLogLine::kLineBytes);
            for (std::size_t i = lines.size() - kKeep; i < lines.size(); ++i) {
                kept += lines[i];
            }
            return kept;
        },
        kMaxLogBytes);
}
