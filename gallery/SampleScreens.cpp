#include "gallery/SampleScreens.h"

#include "app/CMainFrame.h"
#include "app/TermSelection.h"
#include "core/AppState.h"
#include "db/CTermInfoTable.h"
#include "db/TermList.h"
#include "gallery/SampleHost.h"
#include "link/CCommStatusDlg.h"
#include "link/CommJob.h"
#include "platform/ui/App.h"
#include "platform/ui/ProgressBar.h"

#include <stdexcept>
#include <string>

namespace gallery {

namespace {

// The main window of the program while it lives.
class SampleMainFrame : public CMainFrame {
  public:
    ~SampleMainFrame() override {
        if (ui::App::Instance() != nullptr && ui::App::Instance()->MainWindow() == this)
            ui::App::Instance()->SetMainWindow(nullptr);
    }
};

class SampleCommStatus : public CCommStatusDlg {
  public:
    // Shown as a session shows it, but no line is prepared and no timer started.
    void OnShowWindow(bool /*show*/) override {}
};

}  // namespace

std::unique_ptr<ui::Dialog> MakeMainMenu(SampleHost& /*host*/) {
    auto frame = std::make_unique<SampleMainFrame>();
    if (!frame->CreateFrame())
        return nullptr;
    if (ui::App::Instance() != nullptr)
        ui::App::Instance()->SetMainWindow(frame.get());
    frame->ShowWindow(true);
    return frame;
}

void SelectSampleTerminal(SampleHost& /*host*/) {
    const struct {
        const char* id;
        const char* name;
        int mode;
    } terminals[] = {{"01000101", "サンプル第一ビル　警備室", 0},
                     {"01000102", "サンプル第二ビル", 0},
                     {"02000201", "サンプル物流センター", 2}};
    for (const auto& t : terminals) {
        TERMINFO_REC rec;
        rec.TERM_ID = t.id;
        rec.TENANTO_ID = "0001";
        rec.TERM_NAME = t.name;
        rec.TUHO_MODE = t.mode;
        if (CTermInfoTable().CreateTerminalDatabase(rec) != 1)
            throw std::runtime_error(std::string("sample terminal not registered: ") + t.id);
    }
    if (term_select::SwitchCurrentTerminal(TermListEntries()[0]) != std::nullopt)
        throw std::runtime_error("sample terminal not selected");
}

std::unique_ptr<ui::Dialog> MakeCommStatus(SampleHost& host) {
    Settings.CommMode = 1;  // the cable: a cancel ends the session at once
    auto dlg = std::make_unique<SampleCommStatus>();
    dlg->CommJob.DisplayId = "AB-123456";
    dlg->CommJob.TermName = "サンプル第一ビル　警備室";
    dlg->CommJob.DialNumber = "0312345678";
    dlg->CommJob.Operation = kCommTimeSet;
    SampleCommStatus* const raw = dlg.get();
    host.Owner().MapMessage(WM_COMM_DONE, [raw](ui::WParam, ui::LParam) {
        raw->DestroyWindow();
        return ui::LResult{0};
    });
    if (dlg->Create(&host.Owner()) != 1)
        return nullptr;
    dlg->ShowWindow(true);
    dlg->SetDlgItemText(kCtlCommForm, "ローカル（シリアル）");
    dlg->SetDlgItemText(kCtlOperation, CommOperationText(kCommTimeSet));
    dlg->SetDlgItemText(kCtlProgress1, "送信機と通信中です。");
    dlg->SetDlgItemText(kCtlProgress2, "時刻設定データを送信しています。");
    if (auto* bar = dynamic_cast<ui::ProgressBar*>(dlg->GetDlgItem(kCtlProgressBar))) {
        bar->SetRange(0, 100);
        bar->SetPos(40);
    }
    return dlg;
}

}  // namespace gallery
