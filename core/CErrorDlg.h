// The box in which the terminal-operation screens report a failed operation: what failed, and below it in
// red "詳細：" and why (the session's result in words). Built on the caller's stack, filled, run modally.
#pragma once

#include "platform/ui/Bound.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Label.h"

#include <string>

class CErrorDlg : public ui::Dialog {
  public:
    static constexpr int kTemplateId = 250;
    static constexpr int IDC_DETAIL = 1317;
    static constexpr int IDC_MESSAGE = 1316;

    explicit CErrorDlg(ui::Window* parent = nullptr);

    // Set before the dialog runs; shown each time the window is shown.
    std::string m_strMessage;
    std::string m_strDetail;

    void OnShowWindow(bool show) override;

  private:
    ui::Bound<ui::Label> detail_{*this, IDC_DETAIL};
};
