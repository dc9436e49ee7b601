// What the terminal-operation screens share: the dial number of the selected terminal, checked before any
// session, the session they run over their disabled window, the keys F8 / F12 / ESC, and the report of a
// finished session (a failure in the error dialog, one operation log line).
#pragma once

#include "core/OperationLog.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/UiTypes.h"

#include <memory>
#include <optional>
#include <string>

class CCommStatusDlg;

class CTermOperationDlg : public ui::Dialog {
  public:
    ~CTermOperationDlg() override;

    // The running session, null while idle.
    CCommStatusDlg* Session() const { return session_.get(); }
    // Test seam: the pacing of the sessions this screen starts, in percent of the real one.
    void SetSessionTimeScale(int percent) { timeScale_ = percent; }

  protected:
    // Keys: ESC cancels; F8 presses the send button while it is enabled and F12 the help button, each then
    // holding the focus. A send button other than IDOK runs OnExecute when clicked. A screen with more keys
    // sets its own table (SetKeys).
    CTermOperationDlg(ui::DialogTemplate dialogTemplate, ui::Window* parent, int sendButtonId,
                      int helpButtonId, int screenNo);

    // F8 and the send button.
    virtual void OnExecute() = 0;
    // After WM_COMM_DONE, with the session window destroyed and the session still readable.
    virtual void OnSessionDone(const CCommStatusDlg& session) = 0;
    void OnHelp();
    // "<nn>:<title>", and " (<mode name>)" after it while a terminal is selected.
    void SetOperationCaption(const char* title);

    // The TELNO of the selected terminal, blanks trimmed and every "_" removed.
    static std::string ReadDialNumber();
    // The dial number of a remote operation, checked before any session: nothing, after the message, when it
    // is missing ("接続回線番号が設定されていません。") or holds what a modem must not be sent.
    std::optional<std::string> CheckedDialNumber(const std::string& dial);
    // A session prepared for the selected terminal and the connection form of the settings.
    std::unique_ptr<CCommStatusDlg> NewSession(int operation) const;
    // Asks the question (Yes/No, or OK/Cancel): true for Yes or OK.
    bool Ask(const char* question, const char* caption, unsigned buttons = ui::mb::YesNo);
    // Starts the session over this disabled window; false when its window could not be made.
    bool Start(std::unique_ptr<CCommStatusDlg> session);
    // Ask, and Start on Yes or OK. False when nothing started.
    bool AskAndStart(std::unique_ptr<CCommStatusDlg> session, const char* question, const char* caption,
                     unsigned buttons = ui::mb::YesNo);
    // The log entry of a terminal control of the selected terminal by the logged-in operator.
    static OpeLogEntry ControlLogEntry(const char* detail);
    // A failed result in the error dialog with its detail; true when it was one. The FTP results count only
    // where the screen runs on the LAN line (`withFtp`).
    bool ReportFailure(int result, const char* failureMessage, bool withFtp = false);
    // ReportFailure, the entry marked failed when it was one, and the entry written. A screen that spells the
    // cancel detail its own way gives it as `cancelDetail`.
    void ReportAndLog(int result, const char* failureMessage, OpeLogEntry entry,
                      const char* cancelDetail = nullptr);

  private:
    void OnCommDone();

    std::unique_ptr<CCommStatusDlg> session_;
    int timeScale_ = 100;
    int screenNo_;
};
