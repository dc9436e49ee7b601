// Local-time stamps in the forms the files and databases use, and the one place the program reads the wall
// clock for a value it writes or sends.
#pragma once

#include <ctime>
#include <string>

// The local time as "%04d%02d%02d%02d%02d%02d", the form of every UPDATE, READDATE, WRITEDATE and
// LAST_UPDATE.
void FormatNowCompact(std::string& out);
std::string FormatNowCompact();

// Local broken-down time of now, as the current clock source gives it.
std::tm LocalNow();

// The source LocalNow reads: the system's local time unless another one was put in its place. Tests put a
// fixed clock here so that a stamp, a log line or the clock frame shows exactly which field went where.
using LocalClock = std::tm (*)();
// Puts `clock` in place of the current source (nullptr: the system clock); returns the source replaced.
LocalClock SetLocalClock(LocalClock clock);

// strftime of a broken-down time into a std::string.
std::string FormatTime(const char* format, const std::tm& tm);
