// What the two log viewers (alarm history, terminal log) share: one second after opening they read the log of
// the selected terminal in one session over their disabled window; a successful read fills the list and
// enables saving it as a CSV file and printing its selected rows, a failed one is shown in the error dialog.
// The viewers write no operation log line.
#pragma once

#include "core/ControlIds.h"
#include "core/CsvFile.h"
#include "link/CommJob.h"
#include "platform/ui/Bound.h"
#include "platform/ui/Button.h"
#include "platform/ui/CSpreadSheet.h"
#include "platform/ui/Dialog.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

class CCommStatusDlg;

class CLogViewDlg : public ui::Dialog {
  public:
    static constexpr unsigned kStartTimer = 1;

    // The texts and numbers by which the two viewers differ.
    struct Profile {
        int screenNo;
        const char* title;       // of the caption
        int operation;           // CommOperation
        const char* readFailed;  // the error dialog's message
        const char* folder;      // in the program folder
        const char* fileName;    // behind "<display ID>_"
        const char* saved;       // the save's message
        const char* saveFailed;  // the failed save's message
    };
    struct Column {
        const char* header;
        double width;
    };

    ~CLogViewDlg() override;

    // The running session, null while idle.
    CCommStatusDlg* Session() const { return session_.get(); }
    // Test seam: the pacing of the session, in percent of the real one.
    void SetSessionTimeScale(int percent) { timeScale_ = percent; }

    bool OnInitDialog() override;
    bool PreTranslateMessage(const ui::KeyMessage& message) override;
    void OnTimer(unsigned id) override;
    void OnSave();
    void OnPrint();
    void OnHelp();

    // Where F2 saves: "<display ID>_<name>" in the viewer's folder of the program folder.
    std::string SavePath() const;

  protected:
    CLogViewDlg(ui::DialogTemplate dialogTemplate, ui::Window* parent, const Profile& profile, int gridId);

    ui::CSpreadSheet& Grid() { return *grid_; }
    const ui::CSpreadSheet& Grid() const { return *grid_; }
    // The list's header row, column widths and look.
    void SetupGrid(std::span<const Column> columns);

    // Fills what the viewer shows beside the list before the read (the list itself is set up here).
    virtual void InitList() = 0;
    // A successful read: take the pages of the job and fill the list.
    virtual void OnReadDone(const CommJobData& job) = 0;
    // The lines F2 saves (UTF-8 fields).
    virtual std::vector<CsvLine> CsvLines() const = 0;
    // F9 after the operator agreed: print the selected rows.
    virtual void PrintSelected() = 0;

  private:
    void StartRead();
    void OnCommDone();

    Profile profile_;
    std::unique_ptr<CCommStatusDlg> session_;
    int timeScale_ = 100;
    ui::Bound<ui::CSpreadSheet> grid_;
    ui::Bound<ui::Button> save_{*this, ids::IDC_SAVE};
    ui::Bound<ui::Button> print_{*this, ids::IDC_PRINT};
};
