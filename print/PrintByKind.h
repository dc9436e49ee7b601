// The print dispatcher: checks that the print work database and somewhere to print exist, then runs the
// filler of the request's kind on the UI thread's connections. Returns the filler's result, 0 when a check
// fails (after its message box), 1 for a kind without a report. A report that ends in the print work
// database, and the terminal list stopped by a terminal's database, are told with a message box owned by
// `owner`.
#pragma once

#include "print/PrintRequest.h"
#include "print/ReportScript.h"

namespace ui {
class Window;
}

int PrintByKind(const ui::Window* owner, const PrintRequest& req);

// Tells, with a message box owned by `owner`, the failures a report leaves to its caller: the print work
// database (ShowWorkDbFailure) and the terminal list stopped by a terminal's database (the print error).
// Nothing for any other.
void TellReportFailure(const ui::Window* owner, ReportFailure failed);
