// Screen 12 "時刻設定": shows the PC clock once a second and on F8 sends it to the selected terminal in one
// session (operation 9); a failed session is shown in the error dialog, and every result is logged.
#pragma once

#include "core/ControlIds.h"
#include "link/CTermOperationDlg.h"
#include "platform/ui/Bound.h"
#include "platform/ui/Label.h"

class CTimeSetDlg : public CTermOperationDlg {
  public:
    static constexpr int kTemplateId = 143;
    static constexpr int kScreenNo = 12;
    static constexpr unsigned kClockTimer = 1;

    static constexpr int IDC_USER = ids::IDC_LOGIN_USER;
    static constexpr int IDC_HELP = ids::IDC_HELP;
    static constexpr int IDC_DISPLAY_ID = 1076;
    static constexpr int IDC_TERM_NAME = 1077;
    static constexpr int IDC_YEAR = 1046;
    static constexpr int IDC_MONTH = 1047;
    static constexpr int IDC_DAY = 1048;
    static constexpr int IDC_HOUR = 1013;
    static constexpr int IDC_MINUTE = 1014;
    static constexpr int IDC_SECOND = 1015;

    explicit CTimeSetDlg(ui::Window* parent = nullptr);

    bool OnInitDialog() override;
    void OnTimer(unsigned id) override;
    void OnOK() override;
    void ShowClock();
    void OnSetTime();

  private:
    void OnExecute() override { OnOK(); }
    void OnSessionDone(const CCommStatusDlg& session) override;

    ui::Bound<ui::Label> user_{*this, IDC_USER};
    ui::Bound<ui::Label> displayId_{*this, IDC_DISPLAY_ID};
    ui::Bound<ui::Label> termName_{*this, IDC_TERM_NAME};
    ui::Bound<ui::Label> year_{*this, IDC_YEAR};
    ui::Bound<ui::Label> month_{*this, IDC_MONTH};
    ui::Bound<ui::Label> day_{*this, IDC_DAY};
    ui::Bound<ui::Label> hour_{*this, IDC_HOUR};
    ui::Bound<ui::Label> minute_{*this, IDC_MINUTE};
    ui::Bound<ui::Label> second_{*this, IDC_SECOND};
};
