// "検索中": stands while a card search visits the terminals one after the other, shows how far it is and
// lets the operator stop it between two terminals with "中止" (or ESC, or the close box). The screen that
// searches is disabled meanwhile, so nothing else can be started; the screens keep painting.
#pragma once

#include <cstddef>
#include <functional>

#include "platform/ui/Bound.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressBar.h"

class CSearchProgressDlg : public ui::Dialog {
  public:
    enum : int { IDC_TEXT = 1300, IDC_BAR = 1301 };

    // Shown over `owner`, which stays disabled until the notice goes.
    explicit CSearchProgressDlg(ui::Window* owner);
    ~CSearchProgressDlg() override;
    CSearchProgressDlg(const CSearchProgressDlg&) = delete;
    CSearchProgressDlg& operator=(const CSearchProgressDlg&) = delete;

    // Before terminal `done` of `total`: shows the count, handles what is waiting and answers false once
    // the operator has stopped the search (the form of cards::SearchProgress).
    bool Step(std::size_t done, std::size_t total);
    bool Cancelled() const { return cancelled_; }

    void OnOK() override {}
    // "中止": the notice goes at once; the search stops before the next terminal.
    void OnCancel() override {
        cancelled_ = true;
        ShowWindow(false);
    }

    // Tests stand in for the operator here: called at every step with the notice shown.
    static inline std::function<void(CSearchProgressDlg&, std::size_t done)> StepHook;

  private:
    ui::Window* owner_;
    bool ownerWasEnabled_ = false;
    bool cancelled_ = false;
    ui::Bound<ui::Label> text_{*this, IDC_TEXT};
    ui::Bound<ui::ProgressBar> bar_{*this, IDC_BAR};
};
