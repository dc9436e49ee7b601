// Screen 138 "送信機毎設定メニュー": everything done for one terminal. Shows the current terminal and the
// user and opens, by function key, terminal selection and the screens that work on the selected terminal.
// Which keys act depends on whether a terminal is selected, its mode group, the user's authority and the
// connection form.
#pragma once

#include <array>

#include "core/ControlIds.h"
#include "platform/ui/Bound.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Label.h"

class CTermMenuDlg : public ui::Dialog {
  public:
    static constexpr int kScreen = 1;
    static constexpr int IDC_TITLE = 1006;
    static constexpr int IDC_TERM_ID = 1076;
    static constexpr int IDC_TERM_NAME = 1077;
    static constexpr int IDC_LOGIN_USER = ids::IDC_MENU_USER;
    static constexpr int IDC_F1 = 1038;
    static constexpr int IDC_F2 = 1042;
    static constexpr int IDC_F3 = 1043;
    static constexpr int IDC_F4 = 1054;
    static constexpr int IDC_F5 = 1058;
    static constexpr int IDC_F6 = 1065;
    static constexpr int IDC_F7 = 1009;
    static constexpr int IDC_F8 = 1010;
    static constexpr int IDC_F9 = 1016;
    static constexpr int IDC_F11 = 1017;
    static constexpr int IDC_EXIT = 1015;

    // The state of F1 to F9 and F11 (in that order) for the program-wide state as it is now.
    using KeyStates = std::array<bool, 10>;
    static KeyStates ComputeKeyStates();

    explicit CTermMenuDlg(ui::Window* parent = nullptr);

    bool OnInitDialog() override;
    void OnOK() override {}
    void OnShowWindow(bool show) override;

    void UpdateCaption();
    void UpdateButtons();
    void OnMenuRefresh();

    void OnTermSelect();
    void OnRegEdit();
    void OnRegReadWrite();
    void OnForcedStart();
    void OnControlOutput();
    void OnSensorBlock();
    void OnAlarmHistory();
    void OnErrorLog();
    void OnTimeSet();
    void OnCardSearch();

  private:
    void ShowCurrentTerminal();

    ui::Bound<ui::Label> m_title{*this, IDC_TITLE};
};
