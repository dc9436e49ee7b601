// What a report writes and runs, in order: per work table "delete from" and one insert per row (all in one
// transaction), and the macros of the report application. Fillers build a script from what they read;
// RunReportScript carries it out on a print work connection of its own. Values are bound as parameters, never
// spliced into the text.
#pragma once

#include <string>
#include <vector>

#include "print/PrintWorkDb.h"

using ReportRow = std::vector<std::string>;

struct ReportStep {
    std::string table;  // a work table to empty and fill, or
    std::vector<ReportRow> rows;
    std::string macro;  // a macro to run
};

class ReportScript {
  public:
    ReportScript& Table(std::string table, std::vector<ReportRow> rows) {
        steps_.push_back({std::move(table), std::move(rows), {}});
        return *this;
    }
    ReportScript& Macro(std::string macro) {
        steps_.push_back({{}, {}, std::move(macro)});
        return *this;
    }
    const std::vector<ReportStep>& Steps() const { return steps_; }

  private:
    std::vector<ReportStep> steps_;
};

// Which step ended a run that failed: the print work database (it did not open, this user may not write it,
// or a statement failed; nothing was shown), a macro (the report application's failure was shown, its print
// error where the report tells it) or the print lock (another program's report kept it past the wait; the
// print error was shown where the report tells it). A report over several terminals also ends, before
// anything is written, when a terminal's database cannot be read (TermDb; nothing was shown).
enum class ReportFailure { None, WorkDb, Macro, Lock, TermDb };

// Runs the steps in order; the first statement or macro that fails ends the run, and the work table whose
// fill it ended is left as it was before. 1 when every step was done, 0 when the print work database could
// not be opened or a step failed (`failure`, when given, says which; `told` says who tells the print error of
// a failed macro or print lock).
// Runs never interleave, in this program or across the programs printing from this data folder, whichever
// user runs them: a run waits for the one in progress (on the UI thread without freezing the screens), for a
// bounded time.
int RunReportScript(const ReportScript& script, ReportFailure* failure = nullptr,
                    PrintErrorTold told = PrintErrorTold::ByReport);
