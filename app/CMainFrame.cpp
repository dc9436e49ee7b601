/*
 * Builds the main window with the size and font of the main-menu view's form, and creates that
 * view as its child in CreateFrame. Two application messages are mapped: an exit request runs the
 * same confirmed close as the close box, and a bring-to-front request raises and focuses the
 * window.
 */
#include "app/CMainFrame.h"

#include "app/AppMessages.h"
#include "app/CQN_KR7720RmtPcView.h"
#include "platform/ui/App.h"
#include "platform/ui/MessageBox.h"

namespace {

ui::DialogTemplate FrameTemplate() {
    ui::DialogTemplate t;
    t.id = 128;
    t.caption = "登録器 メインメニュー";
    // The frame is as large as the main-menu form it holds.
    const ui::DialogTemplate form = CQN_KR7720RmtPcView::FormTemplate();
    t.cx = form.cx;
    t.cy = form.cy;
    t.font = form.font;
    return t;
}

}  // namespace

CMainFrame::CMainFrame() : ui::Dialog(FrameTemplate()) {
    MapMessage(WM_EXIT_REQUEST, [this](ui::WParam, ui::LParam) {
        OnClose();
        return 0;
    });
    MapMessage(WM_BRING_TO_FRONT, [this](ui::WParam, ui::LParam) {
        BringToFront();
        return 0;
    });
}

CMainFrame::~CMainFrame() {
    // The view is destroyed before the frame window that holds it.
    view_.reset();
    DestroyWindow();
}

bool CMainFrame::CreateFrame() {
    if (!Create(nullptr)) {
        return false;
    }
    view_ = std::make_unique<CQN_KR7720RmtPcView>();
    return view_->Create(this);
}

// Only a Yes hides the window and posts the quit message; any other answer leaves the program
// running.
void CMainFrame::OnClose() {
    if (ui::MessageBox(this, "本システムを終了します。よろしいですか？", "終了確認",
                       ui::mb::YesNo | ui::mb::IconQuestion) != ui::IDYES) {
        return;
    }
    ShowWindow(false);
    ui::App::PostQuitMessage(0);
}

void CMainFrame::BringToFront() {
    BringWindowToTop();
    SetFocus();
}
