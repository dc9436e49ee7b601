// The session window "通信状況": shows the terminal, the line and the progress of one operation and runs the
// session's state machine on its window timer. Allocated by the operation dialog that starts the operation,
// created modeless over its disabled owner, and destroyed by the owner after WM_COMM_DONE. It belongs to its
// owner (it stands above it) and is the only way to cancel the session: a quit request while it runs cancels
// the session the same way, and the program ends once the owner has destroyed it.
#pragma once

#include "link/CommSession.h"
#include "link/LinkMessages.h"
#include "platform/ui/App.h"
#include "platform/ui/Dialog.h"

#include <optional>

class CCommStatusDlg : public ui::Dialog, public CommSession {
  public:
    static constexpr int kTemplateId = 102;
    static constexpr unsigned kTimerId = 1;

    CCommStatusDlg();
    ~CCommStatusDlg() override;

    // Disables the owner (when it is enabled) and creates the window; 1, or 0 when the window could not be
    // made (the owner is enabled again).
    int Create(ui::Window* owner);
    // Enables the owner again when Create disabled it, then destroys the window.
    void DestroyWindow() override;

    bool OnInitDialog() override;
    void OnShowWindow(bool show) override;
    void OnTimer(unsigned id) override;
    void OnOK() override {}
    void OnCancel() override;
    void OnConnectConfirm();

  protected:
    void ShowText(int controlId, const std::string& text) override;
    void ProgressChanged(int pos, int max) override;
    void ConnectConfirmEnabled(bool enabled) override;
    void CancelEnabled(bool enabled) override;
    void SessionFinished() override;

  private:
    void EnableOwner();

    int ownerDisabled_ = 0;
    bool prepared_ = false;
    // While the window exists, the program ends only after this session has ended through its cancel path.
    std::optional<ui::QuitGuard> quitGuard_;
};
