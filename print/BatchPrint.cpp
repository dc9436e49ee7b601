/*
 * Runs every report of every terminal in an ID range. Run walks the terminal list, opens each
 * terminal's database and, once, the management database on connections of its own, and calls
 * Terminal. Terminal runs the reports in a fixed order and, after the first failure, skips the
 * remaining reports whose results count. Progress numbers the reports and posts each number to the
 * owner window, with a total that Planned adds up from ReportsOf before anything prints. The
 * cancel flag is checked between reports, and a cancel or a missing device configuration ends the
 * whole batch with 0.
 */
#include "print/BatchPrint.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>

#include "core/DebugLog.h"
#include "db/CTermConstructTable.h"
#include "db/DbPaths.h"
#include "db/SystemDbSchema.h"
#include "db/TermList.h"
#include "db/tables/CKeibisakiTable.h"
#include "platform/ui/Window.h"
#include "print/CPrintTh.h"
#include "print/Fillers.h"
#include "print/ReportText.h"
#include "print/TermDbSlot.h"

using namespace report_text;

namespace {

// How many reports the batch runs for a terminal when none of them fails; 0 when its device configuration
// cannot be read (the batch ends there).
int ReportsOf(DbConnection& term, const TERMINFO_REC& entry) {
    TERMCONSTRUCT_REC config;
    config.TERM_ID = entry.TERM_ID;
    if (CTermConstructTable(term).ReadRecord(config) != 1) {
        return 0;
    }
    // Up to 64 guard destinations are read, keyed by the ID placed in the first element; a
    // negative count from the read counts as none.
    std::array<KEIBISAKI_REC, 64> dests{};
    dests[0].TERM_ID = entry.TERM_ID;
    const int guardDestinations = std::max(CKeibisakiTable(term).ReadAllRecords(dests), 0);
    // Only flags equal to exactly 1 count as present, the same test Terminal applies.
    const auto present = [](const auto& flags) {
        return static_cast<int>(std::count(flags.begin(), flags.end(), 1));
    };
    const int fixed = 1 + 6 + 7;  // property; shared areas .. transmitter contacts; cards .. patrol groups
    const bool small = entry.TUHO_MODE == 2 || entry.TUHO_MODE == 3;
    // Example: 3 guard destinations, 2 input devices, no output devices, 1 card reader and mode 2
    // give 14 + 3 + 2 + 0 + 2 + 4 = 25, the count when every report succeeds.
    return fixed + guardDestinations + present(config.INDEVICE_UMU) + present(config.OUTDEVICE_UMU) +
           2 * present(config.CARDREADER_UMU) + (small ? 4 : 0);
}

// Tells the owner window which report of how many is about to run.
class Progress {
  public:
    explicit Progress(ui::WindowHandle owner) : owner_(owner) {}
    void SetTotal(int total) { total_ = total; }
    // The next report runs.
    void Next() { Post(++done_); }
    // A terminal is over: the reports it skipped count as passed.
    void SkipTo(int done) {
        if (done > done_) {
            done_ = done;
        }
    }
    int Done() const { return done_; }

  private:
    void Post(int n) const {
        if (owner_ != 0) {
            // The total sent is at least n, so the window never shows a report number above its
            // total; an owner of 0 receives nothing.
            ui::PostMessage(owner_, WM_PRINT_PROGRESS, static_cast<ui::WParam>(n),
                            static_cast<ui::LParam>(std::max(total_, n)));
        }
    }
    ui::WindowHandle owner_;
    int total_ = 0;
    int done_ = 0;
};

// paced also switches on the log lines; a null progress means no progress messages at all.
struct Batch {
    bool paced;
    Progress* progress = nullptr;
    // Who tells the print error of a report that did not reach the printer.
    PrintErrorTold told = PrintErrorTold::ByReport;

    void Log(const char* step, int result) const {
        if (paced) {
            WriteDebugLog("%s %d ", 2, step, result);
        }
    }
    // Only the value 1 cancels.
    static bool Cancelled() { return PrintCancelFlag.load() == 1; }

    // The reports of one terminal; -1 when the batch must end at once (cancel, no device configuration).
    int Terminal(PrintRequest& req, const PrintSource& source) const {
        TERMCONSTRUCT_REC config;
        config.TERM_ID = req.TERM_ID;
        if (CTermConstructTable(*source.term).ReadRecord(config) != 1) {
            return -1;
        }
        // run writes the kind into the shared request and posts the number before the filler runs,
        // so the window shows the report that is starting; the fields set for one report, such as
        // KEIBISAKI_NO or DEVICE_CODE, stay set for later ones.
        const auto run = [&](int kind) {
            req.PRINT_KIND = kind;
            if (progress != nullptr) {
                progress->Next();
            }
            return FillerOf(req)(req, source);
        };
        // The property report runs without a cancel check and before any result exists.
        int result = run(PrintKind::Property);

        // Guard destinations, one report each.
        if (result == 1) {
            std::array<KEIBISAKI_REC, 64> dests{};
            dests[0].TERM_ID = req.TERM_ID;
            const int n = CKeibisakiTable(*source.term).ReadAllRecords(dests);
            // A negative count from the read runs no guard destination, and the first failure
            // stops the loop.
            for (int i = 0; i < n && result == 1; ++i) {
                if (Cancelled()) {
                    return -1;
                }
                req.KEIBISAKI_NO = dests[static_cast<std::size_t>(i)].KEIBISAKI_NO;
                result = run(PrintKind::GuardDestination);
                if (paced) {
                    WriteDebugLog("FALSE %s ", 1, "01");
                }
            }
        }
        struct Step {
            int kind;
            const char* log;
            bool kept;
        };
        // once returns false only on cancel; after an earlier failure the step is skipped but
        // still logged with the result carried over.
        const auto once = [&](const Step& s) -> bool {
            if (Cancelled()) {
                return false;
            }
            if (result == 1) {
                const int r = run(s.kind);
                // A step that is not kept still runs, but its failure does not stop the reports
                // after it.
                if (s.kept) {
                    result = r;
                }
            }
            Log(s.log, result);
            return true;
        };
        for (const Step& s :
             {Step{PrintKind::SharedAreas, "RET1", true}, Step{PrintKind::BasicData, "RET2", true},
              Step{PrintKind::SpecialLine, "RET3", true}, Step{PrintKind::SpecialMail, "RET4", true},
              Step{PrintKind::Signals, "RET5", true}, Step{PrintKind::SenderIo, "RET6", true}}) {
            if (!once(s)) {
                return -1;
            }
        }
        // Expansion devices and access controllers present in the device configuration.
        for (int n = 1; n <= 10; ++n) {
            // The cancel check runs for every index, even when the device is absent or an earlier
            // report failed.
            if (Cancelled()) {
                return -1;
            }
            if (result == 1 && config.INDEVICE_UMU[static_cast<std::size_t>(n - 1)] == 1) {
                // An input device sets both SOUCHI_ID and DEVICE_CODE, for example "I03" for n =
                // 3, while an output device sets only DEVICE_CODE.
                req.SOUCHI_ID = req.DEVICE_CODE = text::StrPrintf("I%02d", n);
                result = run(PrintKind::InputDevice);
            }
        }
        Log("RET7", result);
        for (int n = 1; n <= 10; ++n) {
            if (Cancelled()) {
                return -1;
            }
            if (result == 1 && config.OUTDEVICE_UMU[static_cast<std::size_t>(n - 1)] == 1) {
                req.DEVICE_CODE = text::StrPrintf("O%02d", n);
                result = run(PrintKind::OutputDevice);
            }
        }
        Log("RET8", result);
        for (int n = 1; n <= 64; ++n) {
            if (Cancelled()) {
                return -1;
            }
            if (result == 1 && config.CARDREADER_UMU[static_cast<std::size_t>(n - 1)] == 1) {
                req.DEVICE_NO = n;
                result = run(PrintKind::AccessController);
                if (result == 1) {
                    // The selection report of a card reader runs only after its controller report
                    // succeeded.
                    result = run(PrintKind::CardPinSelect);
                }
            }
        }
        Log("RET9", result);
        for (const Step& s :
             {Step{PrintKind::CustomerCards, "RET10", true}, Step{PrintKind::PatrolCards, "RET11", true},
              Step{PrintKind::MasterCards, "RET12", false}, Step{PrintKind::MaintenanceCards, "RET13", false},
              Step{PrintKind::PinSettings, "RET14", true}, Step{PrintKind::TenantGroups, "RET15", true},
              Step{PrintKind::PatrolGroups, "RET16", true}}) {
            if (!once(s)) {
                return -1;
            }
        }
        // The small transmitters' schedule and network reports, whatever went before; their results are not
        // kept.
        if (req.TUHO_MODE == 2 || req.TUHO_MODE == 3) {
            if (Cancelled()) {
                return -1;
            }
            for (const int kind :
                 {PrintKind::Schedule, PrintKind::SpecialDays, PrintKind::EntryExit, PrintKind::LanMail}) {
                run(kind);
            }
        }
        return result;
    }

    // The reports the terminals of the range hold, read from their device configurations and guard
    // destinations before anything is printed.
    static int Planned(const PrintRequest& range) {
        // Planned reads through its own connection and adds 0 for a terminal it cannot open,
        // whereas Run ends the batch on such a terminal.
        const long from = LeadingNumber(range.FROM_TERM_ID);
        const long to = LeadingNumber(range.TO_TERM_ID);
        DbConnection term;
        int total = 0;
        for (const TERMINFO_REC& entry :
             TermListEntries().first(static_cast<std::size_t>(std::max(TermCount, 0)))) {
            // An empty ID marks the end of the used entries in the list.
            if (entry.TERM_ID.empty()) {
                break;
            }
            const long number = LeadingNumber(entry.TERM_ID);
            if (number >= from && number <= to && OpenTermDbSlot(term, entry.TERM_ID)) {
                total += ReportsOf(term, entry);
            }
        }
        return total;
    }

    int Run(const PrintRequest& range) const {
        const long from = LeadingNumber(range.FROM_TERM_ID);
        const long to = LeadingNumber(range.TO_TERM_ID);
        if (paced) {
            WriteDebugLog("FALSE %s ", 1, "STEP01");
        }
        if (progress != nullptr) {
            progress->SetTotal(Planned(range));
        }
        // The management database on a connection of the batch's own.
        DbConnection system;
        DbConnection term;
        int batch = 1;
        for (const TERMINFO_REC& entry :
             TermListEntries().first(static_cast<std::size_t>(std::max(TermCount, 0)))) {
            if (paced) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            if (entry.TERM_ID.empty()) {
                break;
            }
            const long number = LeadingNumber(entry.TERM_ID);
            if (number < from || number > to) {
                continue;
            }
            // The management database is opened on the first terminal in range, so an empty range
            // never opens it and returns 1.
            if (system.IsEmpty()) {
                auto conn = std::make_shared<sql::Connection>();
                try {
                    conn->Open(DbPaths::SystemDbPath(), install::SystemDbOwnSchema());
                    system.Reset(std::move(conn));
                } catch (const sql::Error&) {
                    return 0;
                }
            }
            // A terminal whose database cannot be opened ends the batch with 0.
            if (!OpenTermDbSlot(term, entry.TERM_ID)) {
                return 0;
            }
            PrintRequest req;
            req.TERM_ID = entry.TERM_ID;
            req.TERM_NAME = entry.TERM_NAME;
            req.TENANTO_ID = entry.TENANTO_ID;
            req.TUHO_MODE = entry.TUHO_MODE;
            // The end is taken before the reports run, from the same plan; for example, with Done
            // at 10 and a plan of 25, a terminal that fails after 5 reports leaves Done at 15 and
            // SkipTo moves it to 35.
            const int end = progress != nullptr ? progress->Done() + ReportsOf(term, entry) : 0;
            const int result = Terminal(req, PrintSource{&term, &system, nullptr, told});
            if (result < 0) {
                return 0;
            }
            if (progress != nullptr) {
                progress->SkipTo(end);
            }
            // A failed terminal makes the batch result 0, but the loop still goes on with the next
            // terminal.
            batch = result == 1 ? batch : 0;
        }
        return batch;
    }
};

}  // namespace

int RunBatchPrint(const PrintRequest& range) {
    // The progress object lives on this stack for the whole run.
    Progress progress(range.OWNER_WND);
    return Batch{true, &progress, PrintErrorTold::ByCaller}.Run(range);
}

int PrintAllTerminals(const PrintRequest& range) {
    // No progress and no pacing; the default told value leaves each report to tell its own print
    // error.
    return Batch{false}.Run(range);
}
