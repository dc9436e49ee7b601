/*
 * Runs a communication session in a modeless progress dialog. It shows the session's texts,
 * progress and button states on its controls and drives the session with a one-shot timer re-armed
 * after each tick. When the session ends, it posts WM_COMM_DONE to the owner. Create disables the
 * owner, and DestroyWindow enables it again, so the owner stays locked only while this window
 * exists.
 */
#include "link/CCommStatusDlg.h"

#include "platform/ui/ProgressBar.h"

#include <string>
#include <vector>

namespace {

// The scale "00 10 … 100" over the progress bar: one label per tick, centred over it (the first and the last
// flush with the bar's ends), so no text wraps or runs under the bar whatever the font's width.
void AddProgressScale(std::vector<ui::ControlTemplate>& controls) {
    constexpr int kLeft = 15;
    constexpr int kWidth = 270;
    constexpr int kLabel = 16;
    for (int tick = 0; tick <= 10; ++tick) {
        // Integer arithmetic: tick 5 centres at 15 + 270·5/10 = 150, so its 16-wide label starts
        // at 142.
        const int centre = kLeft + kWidth * tick / 10;
        int x = centre - kLabel / 2;
        unsigned align = ui::style::Center;
        // The end labels are pinned inside the bar's span: tick 0 is left-aligned at 15 and tick
        // 10 is right-aligned at 269.
        if (tick == 0) {
            x = kLeft;
            align = 0;
        } else if (tick == 10) {
            x = kLeft + kWidth - kLabel;
            align = ui::style::Right;
        }
        controls.push_back({-1, ui::ControlKind::Label, tick == 0 ? "00" : std::to_string(tick * 10), x, 127,
                            kLabel, 10, align | ui::style::CenterV});
    }
}

ui::DialogTemplate CommStatusTemplate() {
    using ui::ControlKind;
    namespace st = ui::style;
    ui::DialogTemplate t;
    t.id = CCommStatusDlg::kTemplateId;
    t.caption = "通信状況";
    t.cx = 300;
    t.cy = 190;
    t.font = ui::FontDesc{"ＭＳ ゴシック", 10};
    t.style = ui::dialog_style::NoCloseBox;
    t.controls = {
        {-1, ControlKind::GroupBox, "送信機情報", 7, 4, 286, 62, 0},
        {-1, ControlKind::Label, "物件ID", 15, 16, 50, 12, st::CenterV},
        {kCtlDisplayId, ControlKind::Label, "", 70, 16, 50, 12, st::CenterV | st::Sunken},
        {kCtlTermName, ControlKind::Label, "", 124, 16, 161, 12, st::CenterV | st::Sunken},
        {kCtlDialLabel, ControlKind::Label, "電話番号", 15, 32, 50, 12, st::CenterV},
        {kCtlDialNumber, ControlKind::Label, "", 70, 32, 215, 12, st::CenterV | st::Sunken},
        {-1, ControlKind::Label, "接続形態", 15, 48, 50, 12, st::CenterV},
        {kCtlCommForm, ControlKind::Label, "", 70, 48, 215, 12, st::CenterV | st::Sunken},
        {-1, ControlKind::GroupBox, "制御内容", 7, 70, 286, 92, 0},
        {-1, ControlKind::Label, "内容", 15, 82, 50, 12, st::CenterV},
        {kCtlOperation, ControlKind::Label, "", 70, 82, 215, 12, st::CenterV | st::Sunken},
        {kCtlProgress1, ControlKind::Label, "", 15, 98, 270, 12, st::CenterV},
        {kCtlProgress2, ControlKind::Label, "", 15, 112, 270, 12, st::CenterV},
        {kCtlProgressBar, ControlKind::ProgressBar, "", 15, 140, 270, 14, 0},
        {-1, ControlKind::GroupBox, "", 7, 162, 286, 4, st::Hidden},
        {kCtlConnectConfirm, ControlKind::Button, "F1:接続確認", 80, 170, 70, 16, st::Disabled},
        {ui::IDCANCEL, ControlKind::Button, "ESC:ｷｬﾝｾﾙ", 160, 170, 70, 16, 0},
        {ui::IDOK, ControlKind::Button, "Button1", 0, 0, 1, 1, st::Default | st::Hidden},
    };
    AddProgressScale(t.controls);
    return t;
}

}  // namespace

CCommStatusDlg::CCommStatusDlg() : ui::Dialog(CommStatusTemplate()) {
    // ESC and F1 act only while their button is enabled; both are consumed either way.
    using namespace ui::key_flag;
    SetKeys({{ui::Key::Escape, ui::IDCANCEL, IfEnabled | Swallow},
             {ui::Key::F1, kCtlConnectConfirm, IfEnabled | Swallow}});
    MapCommand(kCtlConnectConfirm, ui::Notify::Clicked, [this] { OnConnectConfirm(); });
}

CCommStatusDlg::~CCommStatusDlg() {
    if (IsWindow()) {
        DestroyWindow();
    }
}

int CCommStatusDlg::Create(ui::Window* owner) {
    // With no owner, the owner handle already in CommJob is kept, so the done message still goes
    // there.
    CommJob.OwnerWnd = owner != nullptr ? owner->Handle() : CommJob.OwnerWnd;
    if (owner != nullptr && owner->IsWindowEnabled()) {
        owner->EnableWindow(false);
        // The flag is set only when this dialog did the disabling, so an owner that was already
        // disabled is never enabled by EnableOwner.
        ownerDisabled_ = 1;
    }
    // The window belongs to its owner: it stands above it and the owner's modality leaves it usable.
    if (!ui::Dialog::Create(owner)) {
        // A failed create undoes the owner lock at once, since no DestroyWindow will follow.
        EnableOwner();
        return 0;
    }
    // The guard holds a call to OnCancel from a successful create until DestroyWindow resets it.
    quitGuard_.emplace([this] { OnCancel(); });
    return 1;
}

void CCommStatusDlg::EnableOwner() {
    // The cleared flag makes repeated calls harmless, for example from both a failed create path
    // and the destructor.
    if (ownerDisabled_ == 0) {
        return;
    }
    ownerDisabled_ = 0;
    // The owner is looked up again by its handle, and nothing is done if that handle no longer
    // maps to a window.
    if (ui::Window* owner = ui::Window::FromHandle(CommJob.OwnerWnd); owner != nullptr) {
        owner->EnableWindow(true);
    }
}

void CCommStatusDlg::DestroyWindow() {
    // The timer is stopped first, so no tick runs against a window being destroyed.
    KillTimer(kTimerId);
    EnableOwner();
    ui::Dialog::DestroyWindow();
    quitGuard_.reset();
}

bool CCommStatusDlg::OnInitDialog() {
    SetWindowText("通信状況");
    InitSession();
    return true;
}

void CCommStatusDlg::OnShowWindow(bool show) {
    // Only the first show prepares the connection and starts the timer; hiding the dialog or
    // showing it again does neither.
    if (!show || prepared_) {
        return;
    }
    prepared_ = true;
    PrepareConnection();
    SetTimer(kTimerId, static_cast<unsigned>(Scaled(1000)));
}

void CCommStatusDlg::OnTimer(unsigned id) {
    if (id != kTimerId) {
        return;
    }
    // The timer is one-shot: it is killed before the tick and re-armed with the delay the tick
    // returns. A negative delay or a finished session leaves it stopped.
    KillTimer(kTimerId);
    const int next = OnTimerTick();
    if (next >= 0 && !IsFinished()) {
        SetTimer(kTimerId, static_cast<unsigned>(next));
    }
}

void CCommStatusDlg::OnCancel() {
    CommSession::OnCancel();
}

void CCommStatusDlg::OnConnectConfirm() {
    CommSession::OnConnectConfirm();
}

void CCommStatusDlg::ShowText(int controlId, const std::string& text) {
    // The session may report after the window is gone, so updates are dropped then.
    if (IsWindow()) {
        SetDlgItemText(controlId, text);
    }
}

void CCommStatusDlg::ProgressChanged(int pos, int max) {
    auto* bar = dynamic_cast<ui::ProgressBar*>(GetDlgItem(kCtlProgressBar));
    if (bar == nullptr) {
        return;
    }
    // The range is reset only when the maximum changes, so a position update alone keeps the
    // current range.
    if (bar->GetMax() != max) {
        bar->SetRange(0, max);
    }
    bar->SetPos(pos);
}

void CCommStatusDlg::ConnectConfirmEnabled(bool enabled) {
    if (IsWindow()) {
        EnableDlgItem(kCtlConnectConfirm, enabled);
    }
}

void CCommStatusDlg::CancelEnabled(bool enabled) {
    if (IsWindow()) {
        EnableDlgItem(ui::IDCANCEL, enabled);
    }
}

void CCommStatusDlg::SessionFinished() {
    KillTimer(kTimerId);
    // The operation travels in the message's WParam, so the owner can tell which job finished.
    ui::PostMessage(CommJob.OwnerWnd, WM_COMM_DONE, static_cast<ui::WParam>(CommJob.Operation), 0);
}
