// The connections the report fillers read a terminal through: the terminal's database and the management
// database. On the UI thread these are the process-wide TermConn and SystemConn; the batch print on its own
// thread passes connections of its own, so that it never re-points the screens' terminal connection.
#pragma once

#include "db/DbConnection.h"
#include "print/ReportScript.h"

struct PrintSource {
    DbConnection* term = &TermConn;
    DbConnection* system = &SystemConn;
    // Where the report's run notes which step ended it, for a caller that tells the operator; none by
    // default.
    ReportFailure* failed = nullptr;
    // Who tells the print error when the report does not reach the printer.
    PrintErrorTold printError = PrintErrorTold::ByReport;
};

// A filler's script run as its source asks.
inline int RunReportScript(const ReportScript& script, const PrintSource& source) {
    return RunReportScript(script, source.failed, source.printError);
}
