// The pages of the terminal's alarm history (LGDA) and log (LGNA) as the session stores them, taken apart
// into their 24-byte entries, and the texts the two viewers show of an entry.
#pragma once

#include "link/CommJob.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

using LogEntry = std::array<std::uint8_t, 24>;
using HistoryEntry = LogEntry;
using ErrorLogEntry = LogEntry;

// The four entries of each of the first `pages` pages (bytes 4-27, 28-51, 52-75, 76-99), in order.
std::vector<LogEntry> UnpackLogPages(const std::array<CommJobData::Slot, CommJobData::kPages>& buffer,
                                     int pages);

// Bytes 0-7 as "MM/DD hh:mm".
std::string LogEntryTime(const LogEntry& entry);

// --- alarm history ---

constexpr int kHistoryColumns = 9;

bool IsEmptyHistoryEntry(const HistoryEntry& entry);
// Column 8: the text of a report state character ("----" for an unknown one).
const char* ReportStateText(std::uint8_t state);
// The nine column texts of an entry; `position` is its place among all entries, from 1.
std::array<std::string, kHistoryColumns> HistoryRowTexts(const HistoryEntry& entry, int position);

// --- log ---

// The log kinds of the kind list, by index.
enum ErrorLogKind : int { kLogAll = 0, kLogCalls = 1, kLogRegControl = 2, kLogErrors = 3, kLogOther = 4 };

bool IsEmptyErrorLogEntry(const ErrorLogEntry& entry);
// Whether the kind list's choice `kind` lists the entry (none chosen, -1, lists nothing).
bool ErrorLogKindLists(int kind, const ErrorLogEntry& entry);
// Bytes 8-10 followed by the label of a known operator code ("R01:登録機").
std::string ErrorLogOperator(const ErrorLogEntry& entry);
// Bytes 12-23.
std::string ErrorLogContent(const ErrorLogEntry& entry);
