// Local-time stamps in the forms the files and databases use.
#pragma once

#include <ctime>
#include <string>

// The local time as "%04d%02d%02d%02d%02d%02d", the form of every UPDATE, READDATE, WRITEDATE and
// LAST_UPDATE.
void FormatNowCompact(std::string& out);
std::string FormatNowCompact();

// Local broken-down time of now.
std::tm LocalNow();

// strftime of a broken-down time into a std::string.
std::string FormatTime(const char* format, const std::tm& tm);
