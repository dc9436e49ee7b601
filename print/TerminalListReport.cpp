/*
 * Builds the terminal list report. TerminalListRows walks the registered terminals whose leading
 * number falls between the request's FROM and TO ids. For each one it reads the terminal's
 * construct record from that terminal's own database and turns it into a numbered row.
 * PrintTerminalList passes those rows to a report script. A terminal whose database or record
 * cannot be read aborts the whole report, with no partial output.
 */
#include <optional>
#include <vector>

#include "db/CTermConstructTable.h"
#include "db/TermList.h"
#include "print/Fillers.h"
#include "print/ReportScript.h"
#include "print/ReportText.h"
#include "print/TermDbSlot.h"

using namespace report_text;

std::optional<std::vector<ReportRow>> TerminalListRows(const PrintRequest& req) {
    const long from = LeadingNumber(req.FROM_TERM_ID);
    const long to = LeadingNumber(req.TO_TERM_ID);
    std::vector<ReportRow> rows;
    DbConnection own;
    // A negative TermCount is clamped to 0, so no entries are read. An empty TERM_ID ends the walk
    // even if TermCount counts further entries.
    for (const TERMINFO_REC& entry :
         TermListEntries().first(static_cast<std::size_t>(std::max(TermCount, 0)))) {
        if (entry.TERM_ID.empty()) {
            break;
        }
        const long number = LeadingNumber(entry.TERM_ID);
        if (number < from || number > to) {
            continue;
        }
        TERMCONSTRUCT_REC config;
        config.TERM_ID = entry.TERM_ID;
        // The one slot `own` is reused for every terminal, because OpenTermDbSlot empties it
        // first. ReadRecord must return exactly 1, or the report fails.
        if (!OpenTermDbSlot(own, entry.TERM_ID) || CTermConstructTable(own).ReadRecord(config) != 1) {
            return std::nullopt;
        }
        rows.push_back({Num(static_cast<long>(rows.size()) + 1), DisplayTermId(entry.TERM_ID),
                        entry.TENANTO_ID, entry.TERM_NAME, TerminalKindName(entry.TUHO_MODE),
                        Num(CountSet(config.INDEVICE_UMU)), Num(CountSet(config.OUTDEVICE_UMU)),
                        Num(CountSet(config.CARDREADER_UMU)), Num(CountSet(config.IMGDEVICE_UMU))});
    }
    return rows;
}

int PrintTerminalList(const PrintRequest& req, ReportFailure* failed) {
    std::optional<std::vector<ReportRow>> rows = TerminalListRows(req);
    if (!rows) {
        if (failed != nullptr) {
            *failed = ReportFailure::TermDb;
        }
        return 0;
    }
    ReportScript script;
    const bool any = !rows->empty();
    script.Table("T_TERMLIST", std::move(*rows));
    // The table is always passed, even when it is empty. The macro runs only when there is at
    // least one row.
    if (any) {
        script.Macro("M_TERMLIST");
    }
    return RunReportScript(script, failed);
}
