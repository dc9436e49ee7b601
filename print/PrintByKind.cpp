/*
 * Runs one report by its kind. PrintByKind first checks that the print work database exists and
 * that a printer is confirmed. The all-terminals kind then goes to the batch print and the
 * terminal list to its own filler. Every other kind goes through FillerOf to a filler on the UI
 * thread's default connections. A failure the run records in a local ReportFailure is then told by
 * TellReportFailure in a message box owned by the caller's window.
 */
#include "print/PrintByKind.h"

#include <filesystem>

#include "platform/ui/MessageBox.h"
#include "print/BatchPrint.h"
#include "print/Fillers.h"
#include "print/PrintWorkDb.h"

int PrintByKind(const ui::Window* owner, const PrintRequest& req) {
    std::error_code ec;
    // The error_code overload keeps a filesystem error from throwing; such an error is treated
    // like a missing file.
    if (!std::filesystem::exists(PrintWorkDbPath(), ec)) {
        ui::MessageBox(nullptr, "印刷用ＭＤＢがありません。", "エラー", ui::mb::Ok | ui::mb::IconError);
        return 0;
    }
    // Comes after the file check, so a missing work database is reported before any wait on the
    // print server.
    if (!ConfirmDefaultPrinter(owner)) {
        return 0;
    }
    if (req.PRINT_KIND == PrintKind::AllTerminals) {
        // Returns straight away: TellReportFailure is not reached for the batch, so its failures
        // are not told here.
        return PrintAllTerminals(req);
    }
    // A print work database that is locked or damaged would otherwise make every report end unseen.
    ReportFailure failed = ReportFailure::None;
    PrintSource source;
    // The source keeps its default TermConn and SystemConn; only the failure pointer is set, so
    // the filler records into the local.
    source.failed = &failed;
    // The terminal list opens its own connections and takes no source, so it is given the failure
    // pointer directly.
    const int result = req.PRINT_KIND == PrintKind::TerminalList ? PrintTerminalList(req, &failed)
                                                                 : FillerOf(req)(req, source);
    TellReportFailure(owner, failed);
    return result;
}

void TellReportFailure(const ui::Window* owner, ReportFailure failed) {
    if (failed == ReportFailure::WorkDb) {
        ShowWorkDbFailure(owner);
    } else if (failed == ReportFailure::TermDb) {
        // The terminal list stops at a terminal whose database cannot be read and prints nothing: without a
        // word, the operator would take the list for printed.
        ui::MessageBox(owner, "印刷処理でエラーが発生しました。", "エラー", ui::mb::Ok | ui::mb::IconError);
    }
}

namespace {

// Kinds without a table entry end here; kinds 21 and 22, when passed to PrintByKind, print nothing
// and count as done.
int NothingToPrint(const PrintRequest& /*req*/, const PrintSource& /*source*/) {
    return 1;
}

}  // namespace

Filler FillerOf(const PrintRequest& req) {
    switch (req.PRINT_KIND) {
        case PrintKind::Property:
            return PrintProperty;
        case PrintKind::GuardDestination:
            return PrintGuardDestinations;
        case PrintKind::SharedAreas:
            return PrintSharedAreas;
        case PrintKind::BasicData:
            return PrintBasicData;
        case PrintKind::SpecialLine:
            return PrintSpecialLine;
        case PrintKind::SpecialMail:
            return PrintSpecialMail;
        case PrintKind::SenderIo:
            return PrintSenderIo;
        case PrintKind::InputDevice:
            return PrintInputDevice;
        case PrintKind::OutputDevice:
            return PrintOutputDevice;
        case PrintKind::AccessController:
            return PrintAccessControllers;
        case PrintKind::CardPinSelect:
            return PrintCardPinSelect;
        case PrintKind::PinSettings:
            return PrintPinSettings;
        case PrintKind::TenantGroups:
            return PrintTenantGroups;
        case PrintKind::PatrolGroups:
            return PrintPatrolGroups;
        case PrintKind::CustomerCards:
            // TUHO_MODE 2 or 3 selects the registration-number report; 0, 1 and any other value
            // select PrintCustomerCards.
            return req.TUHO_MODE == 2 || req.TUHO_MODE == 3 ? PrintCustomerCardsByRegNo : PrintCustomerCards;
        case PrintKind::PatrolCards:
            return PrintPatrolCards;
        case PrintKind::MasterCards:
            return PrintMasterCards;
        case PrintKind::MaintenanceCards:
            return PrintMaintenanceCards;
        case PrintKind::Signals:
            return PrintSignals;
        case PrintKind::Schedule:
            return PrintSchedule;
        case PrintKind::SpecialDays:
            return PrintSpecialDays;
        case PrintKind::EntryExit:
            return PrintEntryExit;
        case PrintKind::LanMail:
            return PrintLanMail;
        default:
            return NothingToPrint;
    }
}
