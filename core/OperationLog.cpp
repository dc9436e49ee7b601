#include "core/OperationLog.h"

#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/AppState.h"
#include "core/OpeLogLine.h"
#include "core/TimeStamp.h"
#include "platform/os/FileAppend.h"
#include "platform/os/FileReplace.h"

namespace {

constexpr std::size_t kTrimAt = 1000;
constexpr std::size_t kKeep = 900;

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
    os::AppendWhole(OperationLogPath(), OpeLogLine::Build(*entry, LocalNow()));
}

std::optional<std::string> ReadOperationLog() {
    return os::ReadWhole(OperationLogPath());
}

void RotateOperationLog() {
    // Counted and copied under the lock the appends take, so that no entry another program writes meanwhile
    // is lost, and only from a log read whole.
    os::RewriteWhole(OperationLogPath(), [](const std::string& data) -> std::optional<std::string> {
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
    });
}
