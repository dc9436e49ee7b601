// The report fillers: each reads one report's data through the table classes (on the connections of the
// PrintSource), builds its work-table rows and has the report printed. 1 printed (or nothing to print, where
// the report counts that as done), 0 failed or, for the reports that say so, nothing to print. No filler
// shows a message of its own; RunReportMacro shows the report application's failures.
#pragma once

#include "platform/ui/CSpreadSheet.h"
#include "print/PrintRequest.h"
#include "print/PrintSource.h"

namespace ui {
class Window;
}

// Kind 19: one line per registered terminal of the ID range, each terminal's devices counted from its own
// database (opened on a connection of the report's own; the screens' terminal connection is not touched).
// 0 when a terminal's device configuration cannot be read or the report fails; 1 printed or no terminal.
int PrintTerminalList(const PrintRequest& req);

// The two log viewers' reports of their selected grid rows. 0 when there is no default printer (after its
// message box) or the report failed; 1 printed or nothing selected.
int PrintAlarmHistory(const ui::Window* owner, const PrintRequest& req, const ui::CSpreadSheet& grid);
int PrintErrorLog(const ui::Window* owner, int category, const PrintRequest& req,
                  const ui::CSpreadSheet& grid);

// Kind 0: the property overview (terminal kind and device counts, image devices).
int PrintProperty(const PrintRequest& req, const PrintSource& source = {});
// Kind 3: the basic data of M_KIHON.
int PrintBasicData(const PrintRequest& req, const PrintSource& source = {});
