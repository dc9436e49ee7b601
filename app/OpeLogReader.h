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
    // Every whole line counted back from the end of the file (a torn part at the front is not shown); an
    // empty list when the log cannot be opened.
    static std::vector<OpeLogRow> ReadNewestFirst();
};
