// The main menu: the function-key buttons F1 to F7 and ESC, the mode label, the logged-in user and a clock
// whose colon blinks. Each function opens its screen as a modal dialog.
#pragma once

#include "core/ControlIds.h"
#include "platform/ui/Bound.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Label.h"

class CQN_KR7720RmtPcView : public ui::Dialog {
  public:
    static constexpr int IDC_MODE = 1006;
    static constexpr int IDC_LOGIN_USER = ids::IDC_MENU_USER;
    static constexpr int IDC_CLOCK = 1019;
    static constexpr int IDC_F1 = 1008;
    static constexpr int IDC_F2 = 1009;
    static constexpr int IDC_F3 = 1010;
    static constexpr int IDC_F4 = 1011;
    static constexpr int IDC_F5 = 1012;
    static constexpr int IDC_F6 = 1013;
    static constexpr int IDC_F7 = 1014;
    static constexpr int IDC_EXIT = 1015;
    static constexpr unsigned kClockTimer = 1;

    static ui::DialogTemplate FormTemplate();

    CQN_KR7720RmtPcView();

    bool OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void OnTimer(unsigned id) override;

    // The main window's caption by the title rule.
    static void UpdateFrameTitle();

    void OnTerminalMenu();
    void OnOperationHistory();
    void OnBackupRestore();
    void OnEnvSettings();
    void OnUserRegistration();
    void OnAbout();
    void OnLogin();
    void OnExitButton();

  private:
    void ShowModeLabel();
    void EnableByAuthority();
    void ShowClock();

    ui::Bound<ui::Label> mode_{*this, IDC_MODE};
    bool blink_ = false;
};
