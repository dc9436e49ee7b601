// Screen 02: the operation history. Shows OPE/OPE.LOG in a grid, newest entry first; writes nothing back.
#pragma once

#include "platform/ui/Dialog.h"

class COpeHistoryDlg : public ui::Dialog {
  public:
    static constexpr int kScreen = 2;
    static constexpr int IDC_LOGIN_USER = 1294;
    static constexpr int IDC_GRID = 1037;
    static constexpr int IDC_HELP = 9;

    explicit COpeHistoryDlg(ui::Window* parent = nullptr);

    bool OnInitDialog() override;
    void OnOK() override {}
    bool PreTranslateMessage(const ui::KeyMessage& message) override;
    void OnHelp();

  private:
    void SetupGrid();
    void LoadLog();
};
