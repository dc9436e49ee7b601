// Screen 34 "端末印刷": prints, for a range of terminal IDs, the terminal list (one report) or every report
// of every terminal (cancellable), each handed to the print thread and answered with WM_PRINT_DONE; the
// notice stands in the screen meanwhile and every window keeps painting. Opened by the terminal selection's
// print command.
#pragma once

#include <string>

#include "core/EditControls.h"
#include "platform/ui/Dialog.h"

class CPrintTermDlg : public ui::Dialog {
  public:
    static constexpr int kTemplateId = 227;
    static constexpr int kScreenNumber = 34;
    static constexpr int IDC_LIST = 1217;
    static constexpr int IDC_DETAIL = 1218;
    static constexpr int IDC_FROM = 1219;
    static constexpr int IDC_TO = 1220;
    static constexpr int IDC_SEARCH_FROM = 1079;
    static constexpr int IDC_SEARCH_TO = 1080;
    static constexpr int IDC_HELP = 9;
    static constexpr int IDC_PROGRESS = 1221;  // which report of how many while a batch runs

    explicit CPrintTermDlg(ui::Window* parent = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void DoDataExchange(bool saving) override;
    bool PreTranslateMessage(const ui::KeyMessage& message) override;

    void OnSearchFrom();
    void OnSearchTo();
    void OnHelp();
    void OnPrintDone(ui::WParam result, ui::LParam failed);
    void OnPrintProgress(int report, int reports);

    bool IsRunning() const { return m_running != Running::No; }

  private:
    void Search(CDigitEdit& edit);
    void EnableInputs(bool enable);

    // What the print thread runs for this screen.
    enum class Running { No, List, Batch };

    CDigitEdit m_from;
    CDigitEdit m_to;
    Running m_running = Running::No;
};
