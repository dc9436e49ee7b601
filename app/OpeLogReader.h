// Reading the operation log back for the history screen: one row of six texts per entry, newest first.
#pragma once

#include <array>
#include <string>
#include <vector>

struct OpeLogRow {
    std::array<std::string, 6> cells;  // time, TERM_ID, operation, detail, result, operator
};

class OpeLogReader {
  public:
    // Every whole line of the log (of a log beyond the bound, of its end) and of the entries still waiting
    // for its lock (ReadOperationLog, OpeLogLine::WholeLines), the last first: a torn part at the front, or a
    // line cut short anywhere, is not shown and moves no other entry. An empty list when the log cannot be
    // opened.
    static std::vector<OpeLogRow> ReadNewestFirst();
};
