#include "core/DebugLog.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "core/AppState.h"
#include "core/TimeStamp.h"
#include "platform/os/LogQueue.h"
#include "platform/text/Text.h"

namespace {

constexpr int kMaxArgs = 16;
constexpr const char* kDebugLogName = "DBGLog%Y%m%d.LOG";

std::string FormatMessage(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0) {
        return {};
    }
    std::vector<char> buf(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), format, args);
    return std::string(buf.data(), static_cast<std::size_t>(n));
}

// Each line opens, appends and closes its file, so two threads writing lines never share an open file; the
// lines that wait for the lock go in together (os::AppendInOrder); a line the disk cannot take whole leaves
// nothing behind.
void AppendDailyLine(const char* namePattern, const char* format, int count, va_list args) {
    if (Settings.TraceLog == 0 || count > kMaxArgs) {
        return;
    }
    const std::string message = FormatMessage(format, args);
    const std::tm now = LocalNow();
    const std::string line = text::ToCp932(FormatTime("%H:%M:%S", now) + "  " + message) + "\r\n";
    const std::string path = AppFolder + FormatTime(namePattern, now);
    os::AppendInOrder(path, line);
}

}  // namespace

void WriteDebugLog(const char* format, int count, ...) {
    va_list args;
    va_start(args, count);
    AppendDailyLine(kDebugLogName, format, count, args);
    va_end(args);
}

void WriteCommTrace(const char* format, int count, ...) {
    va_list args;
    va_start(args, count);
    AppendDailyLine("CommTraceLog%Y%m%d.LOG", format, count, args);
    va_end(args);
}

std::string DebugLogPath() {
    return AppFolder + FormatTime(kDebugLogName, LocalNow());
}
