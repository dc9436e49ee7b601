// The report fillers: each reads one report's data through the table classes (on the connections of the
// PrintSource), builds its work-table rows and has the report printed. 1 printed or nothing to print (a
// terminal without guard destinations, PINs, groups or cards of a kind: the batch goes on with the next
// report), 0 failed (a database that could not be read, the print work database, the report application).
// No filler shows a message of its own; RunReportMacro shows the report application's failures (the print
// error only where the source leaves it to the report).
#pragma once

#include <optional>
#include <vector>

#include "platform/ui/CSpreadSheet.h"
#include "print/PrintRequest.h"
#include "print/PrintSource.h"

namespace ui {
class Window;
}

// Kind 19: one line per registered terminal of the ID range, each terminal's devices counted from its own
// database (opened on a connection of the report's own; the screens' terminal connection is not touched).
// Every terminal is read before the work table is filled. 0 when a terminal's device configuration cannot be
// read (`failed` TermDb) or the report fails; 1 printed or no terminal. `failed`, when given, says which step
// ended it. The print screen runs it on the print thread: a list of thousands of terminals opens as many
// databases.
int PrintTerminalList(const PrintRequest& req, ReportFailure* failed = nullptr);
// Its lines, in the order of the terminal list; nothing when a terminal's device configuration cannot be
// read.
std::optional<std::vector<ReportRow>> TerminalListRows(const PrintRequest& req);

// The two log viewers' reports of their selected grid rows. 0 when there is nowhere to print (after
// ConfirmDefaultPrinter's message box) or the report failed (the print work database's failure told as
// ShowWorkDbFailure tells it); 1 printed or nothing selected.
int PrintAlarmHistory(const ui::Window* owner, const PrintRequest& req, const ui::CSpreadSheet& grid);
int PrintErrorLog(const ui::Window* owner, int category, const PrintRequest& req,
                  const ui::CSpreadSheet& grid);
// What the viewers' F9 hands its rows to: the request of the selected terminal (kind 21 or 22), then the
// report above; its result needs no look.
void PrintAlarmHistoryRows(const ui::Window& owner, const ui::CSpreadSheet& grid);
void PrintErrorLogRows(const ui::Window& owner, int category, const ui::CSpreadSheet& grid);

// The reports of one terminal, by kind (the request's fields of that kind set).
int PrintProperty(const PrintRequest& req, const PrintSource& source = {});              // 0
int PrintGuardDestinations(const PrintRequest& req, const PrintSource& source = {});     // 1
int PrintSharedAreas(const PrintRequest& req, const PrintSource& source = {});           // 2
int PrintBasicData(const PrintRequest& req, const PrintSource& source = {});             // 3
int PrintSpecialLine(const PrintRequest& req, const PrintSource& source = {});           // 4
int PrintSpecialMail(const PrintRequest& req, const PrintSource& source = {});           // 5
int PrintSenderIo(const PrintRequest& req, const PrintSource& source = {});              // 6
int PrintInputDevice(const PrintRequest& req, const PrintSource& source = {});           // 7
int PrintOutputDevice(const PrintRequest& req, const PrintSource& source = {});          // 8
int PrintAccessControllers(const PrintRequest& req, const PrintSource& source = {});     // 9
int PrintCardPinSelect(const PrintRequest& req, const PrintSource& source = {});         // 10
int PrintPinSettings(const PrintRequest& req, const PrintSource& source = {});           // 11
int PrintTenantGroups(const PrintRequest& req, const PrintSource& source = {});          // 12
int PrintPatrolGroups(const PrintRequest& req, const PrintSource& source = {});          // 13
int PrintCustomerCards(const PrintRequest& req, const PrintSource& source = {});         // 14, kinds 0 and 1
int PrintCustomerCardsByRegNo(const PrintRequest& req, const PrintSource& source = {});  // 14, kinds 2 and 3
int PrintPatrolCards(const PrintRequest& req, const PrintSource& source = {});           // 15
int PrintMasterCards(const PrintRequest& req, const PrintSource& source = {});           // 16
int PrintMaintenanceCards(const PrintRequest& req, const PrintSource& source = {});      // 17
int PrintSignals(const PrintRequest& req, const PrintSource& source = {});               // 18
int PrintSchedule(const PrintRequest& req, const PrintSource& source = {});              // 30
int PrintSpecialDays(const PrintRequest& req, const PrintSource& source = {});           // 31
int PrintEntryExit(const PrintRequest& req, const PrintSource& source = {});             // 32
int PrintLanMail(const PrintRequest& req, const PrintSource& source = {});               // 33

// The filler of a per-terminal kind (kind 14 chosen by the request's TUHO_MODE); a kind without one prints
// nothing and returns 1.
using Filler = int (*)(const PrintRequest&, const PrintSource&);
Filler FillerOf(const PrintRequest& req);
