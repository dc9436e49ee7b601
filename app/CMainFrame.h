// The main window: a fixed frame holding the main-menu view. Closing it (close box, Alt+F4 or the view's ESC)
// asks for confirmation and then ends the message loop, which runs the shut-down.
#pragma once

#include <memory>

#include "platform/ui/Dialog.h"

class CQN_KR7720RmtPcView;

class CMainFrame : public ui::Dialog {
  public:
    CMainFrame();
    ~CMainFrame() override;

    // Creates the frame and its view; the frame stays hidden until the caller shows it.
    bool CreateFrame();
    CQN_KR7720RmtPcView* View() const { return view_.get(); }

    void OnCancel() override { OnClose(); }
    void OnOK() override {}
    void OnClose();
    // Restores the window and puts it in front of the others.
    void BringToFront();

  private:
    std::unique_ptr<CQN_KR7720RmtPcView> view_;
};
