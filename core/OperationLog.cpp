#include "core/OperationLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/AppState.h"
#include "core/OpeLogLine.h"
#include "core/TimeStamp.h"
#include "platform/os/FileAppend.h"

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
    ::mkdir(OperationLogFolder().c_str(), 0755);
    os::AppendWhole(OperationLogPath(), OpeLogLine::Build(*entry, LocalNow()));
}

std::optional<std::string> ReadOperationLog() {
    std::error_code ec;
    const std::string path = OperationLogPath();
    if (!std::filesystem::is_regular_file(path, ec)) {
        return std::nullopt;
    }
    std::ifstream log(path, std::ios::binary);
    if (!log) {
        return std::nullopt;
    }
    return std::string((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
}

void RotateOperationLog() {
    const std::string path = OperationLogPath();
    const std::optional<std::string> data = ReadOperationLog();
    if (!data) {
        return;
    }
    const std::vector<std::string_view> lines = OpeLogLine::WholeLines(*data);
    if (lines.size() < kTrimAt) {
        return;
    }
    std::string kept;
    kept.reserve(kKeep * OpeLogLine::kLineBytes);
    for (std::size_t i = lines.size() - kKeep; i < lines.size(); ++i) {
        kept += lines[i];
    }
    const std::string tmp = OperationLogFolder() + "/OPELOG.tmp";
    const int out = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        return;
    }
    bool written = os::WriteAll(out, kept) && ::fsync(out) == 0;
    written = ::close(out) == 0 && written;
    if (!written || ::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
    }
}
