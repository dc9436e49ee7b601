// Screen 02: the operation history. Shows OPE/OPE.LOG in a grid, newest entry first; writes nothing back.
#pragma once

#include "core/ControlIds.h"
#include "platform/ui/Bound.h"
#include "platform/ui/CSpreadSheet.h"
#include "platform/ui/Dialog.h"

class COpeHistoryDlg : public ui::Dialog {
  public:
    static constexpr int kScreen = 2;
    static constexpr int IDC_LOGIN_USER = ids::IDC_LOGIN_USER;
    static constexpr int IDC_GRID = 1037;
    static constexpr int IDC_HELP = ids::IDC_HELP;

    explicit COpeHistoryDlg(ui::Window* parent = nullptr);

    bool OnInitDialog() override;
    void OnOK() override {}
    void OnHelp();

  private:
    ui::Bound<ui::CSpreadSheet> grid_{*this, IDC_GRID};
    void SetupGrid();
    void LoadLog();
};
