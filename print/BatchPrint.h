// The batch print: every report of every registered terminal of an ID range, in the fixed order of the
// reports. It reads each terminal through connections of its own (never the screens' TermConn) and checks
// PrintCancelFlag before each report. 1 when every terminal's reports were done (or no terminal lay in the
// range), 0 when any terminal failed or the batch was cancelled.
#pragma once

#include "print/PrintRequest.h"

// On the print thread: a 100 ms pause per list entry and a debug-log line per step. The reports leave the
// print error to the batch's end, which tells the operator of a failed batch with one box of its own.
int RunBatchPrint(const PrintRequest& range);

// Kind 20 through the dispatcher: the same batch on the calling thread, without pauses and log lines; each
// report tells its own print error.
int PrintAllTerminals(const PrintRequest& range);
