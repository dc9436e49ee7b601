/*
 * Builds the searching notice from a template made in code and shows it modeless over its owner,
 * which stays disabled until the notice is destroyed; each Step updates the text and the bar and
 * lets waiting messages run.
 */
#include "cards/CSearchProgressDlg.h"

#include "platform/text/Text.h"
#include "platform/ui/App.h"

namespace {

ui::DialogTemplate ProgressTemplate() {
    using ui::ControlKind;
    using D = CSearchProgressDlg;
    ui::DialogTemplate t;
    t.id = 213;
    t.caption = "検索中";
    t.cx = 180;
    t.cy = 70;
    t.font = ui::FontDesc{"ＭＳ ゴシック", 10};
    t.controls = {
        {D::IDC_TEXT, ControlKind::Label, "", 10, 8, 160, 12, ui::style::CenterV},
        {D::IDC_BAR, ControlKind::ProgressBar, "", 10, 24, 160, 12, 0},
        {ui::IDCANCEL, ControlKind::Button, "中止", 60, 44, 60, 18, 0},
    };
    return t;
}

}  // namespace

CSearchProgressDlg::CSearchProgressDlg(ui::Window* owner) : ui::Dialog(ProgressTemplate()), owner_(owner) {
    if (owner_ != nullptr) {
        // The destructor re-enables the owner only if it was enabled here, so an owner that was
        // already disabled stays disabled.
        ownerWasEnabled_ = owner_->IsWindowEnabled();
        owner_->EnableWindow(false);
    }
    Create(nullptr);
    ShowWindow(true);
}

CSearchProgressDlg::~CSearchProgressDlg() {
    DestroyWindow();
    if (owner_ != nullptr && ownerWasEnabled_)
        owner_->EnableWindow(true);
}

bool CSearchProgressDlg::Step(std::size_t done, std::size_t total) {
    text_->SetWindowText(text::StrPrintf("送信機を検索しています（%zu／%zu）", done, total));
    bar_->SetRange(0, static_cast<int>(total));
    bar_->SetPos(static_cast<int>(done));
    // Without this the cancel button could never be handled while a search is running.
    ui::App::PumpWaitingMessages();
    if (StepHook)
        StepHook(*this, done);
    return !cancelled_;
}
