// What the terminal-operation screens share: the dial number of the selected terminal, the session they run
// over their disabled window, the keys F8 / F12 / ESC, and the report of a finished session (a failure in the
// error dialog, one operation log line).
#pragma once

#include "core/OperationLog.h"
#include "platform/ui/Dialog.h"

#include <memory>
#include <string>

class CCommStatusDlg;

class CTermOperationDlg : public ui::Dialog {
  public:
    ~CTermOperationDlg() override;

    // The running session, null while idle.
    CCommStatusDlg* Session() const { return session_.get(); }
    // Test seam: the pacing of the sessions this screen starts, in percent of the real one.
    void SetSessionTimeScale(int percent) { timeScale_ = percent; }

    bool PreTranslateMessage(const ui::KeyMessage& message) override;

  protected:
    CTermOperationDlg(ui::DialogTemplate dialogTemplate, ui::Window* parent, int sendButtonId,
                      int helpButtonId, int screenNo);

    // F8 and the send button.
    virtual void OnExecute() = 0;
    // After WM_COMM_DONE, with the session window destroyed and the session still readable.
    virtual void OnSessionDone(const CCommStatusDlg& session) = 0;
    void OnHelp();

    // The TELNO of the selected terminal, blanks trimmed and every "_" removed.
    static std::string ReadDialNumber();
    // A session prepared for the selected terminal and the connection form of the settings.
    std::unique_ptr<CCommStatusDlg> NewSession(int operation) const;
    // Asks the question (Yes/No); Yes starts the session over this disabled window. False when nothing
    // started.
    bool AskAndStart(std::unique_ptr<CCommStatusDlg> session, const char* question, const char* caption);
    // The log entry of a terminal control of the selected terminal by the logged-in operator.
    static OpeLogEntry ControlLogEntry(const char* detail);
    // Shows the error dialog for a failed result and marks the entry failed; writes the entry.
    void ReportAndLog(int result, const char* failureMessage, OpeLogEntry entry);

  private:
    void OnCommDone();

    std::unique_ptr<CCommStatusDlg> session_;
    int timeScale_ = 100;
    int sendButtonId_;
    int helpButtonId_;
    int screenNo_;
};
