// The daily debug log (DBGLog%Y%m%d.LOG) and serial trace log (CommTraceLog%Y%m%d.LOG) in the data folder,
// both switched on by [DEBUG] TraceLog. Each line is "%H:%M:%S  <message>\r\n" in CP932.
#pragma once

#include <string>

// `count` is the number of arguments that follow (at most 16; above that nothing is written), kept so that
// call sites read as they always have. The format is checked by the compiler.
void WriteDebugLog(const char* format, int count, ...) __attribute__((format(printf, 1, 3)));
void WriteCommTrace(const char* format, int count, ...) __attribute__((format(printf, 1, 3)));

// The debug log that WriteDebugLog writes to now (today's).
std::string DebugLogPath();
