// The about box (F6 of the main menu): the program's version.
#pragma once

#include "platform/ui/Dialog.h"

class CAboutDlg : public ui::Dialog {
  public:
    static constexpr int IDC_VERSION = 1300;

    explicit CAboutDlg(ui::Window* parent = nullptr);
    bool OnInitDialog() override;
};
