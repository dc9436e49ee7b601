/*
 * Runs on the print thread: each WM_PRINT_START carries a PrintRequest that is run as the terminal
 * list or a batch print and answered with WM_PRINT_DONE to its owner.
 */
#include "print/CPrintTh.h"

#include <memory>

#include "platform/ui/Window.h"
#include "print/BatchPrint.h"
#include "print/Fillers.h"
#include "print/PrintRequest.h"

CPrintTh* PrintThread = nullptr;
std::atomic<int> PrintCancelFlag{0};

CPrintTh::CPrintTh() {
    MapThreadMessage(WM_PRINT_START, [this](ui::WParam w, ui::LParam l) { OnPrintJob(w, l); });
}

void CPrintTh::OnPrintJob(ui::WParam wParam, ui::LParam /*lParam*/) {
    // Owns the request from here, so it is deleted on every return.
    const std::unique_ptr<PrintRequest> req(reinterpret_cast<PrintRequest*>(wParam));
    if (!req) {
        return;
    }
    ReportFailure failed = ReportFailure::None;
    const int result =
        req->PRINT_KIND == PrintKind::TerminalList ? PrintTerminalList(*req, &failed) : RunBatchPrint(*req);
    ui::PostMessage(req->OWNER_WND, WM_PRINT_DONE, static_cast<ui::WParam>(result),
                    static_cast<ui::LParam>(failed));
}
