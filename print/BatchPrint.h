// The batch print: every report of every registered terminal of an ID range, in the fixed order of the
// reports. It reads each terminal through connections of its own (never the screens' TermConn) and checks
// PrintCancelFlag before each report. 1 when every terminal's reports were done (or no terminal lay in the
// range), 0 when any terminal failed or the batch was cancelled.
#pragma once

#include "print/PrintRequest.h"

// On the print thread: a 100 ms pause per list entry and a debug-log line per step. `failureShown`, when
// given, is set when a report's failure was shown to the operator on the way (the print error), so that the
// batch's end need not show it again.
int RunBatchPrint(const PrintRequest& range, bool* failureShown = nullptr);

// Kind 20 through the dispatcher: the same batch on the calling thread, without pauses and log lines.
int PrintAllTerminals(const PrintRequest& range);
