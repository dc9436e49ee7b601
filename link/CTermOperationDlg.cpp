/*
 * Holds what the terminal operation screens share. The constructor binds ESC, F8 and F12 and
 * routes the send and help buttons and WM_COMM_DONE. A screen builds its session with NewSession,
 * fills the job and passes it to AskAndStart, and the base keeps it in session_. On WM_COMM_DONE,
 * OnCommDone destroys the session window, hands the session to the screen's OnSessionDone and
 * frees it.
 */
#include "link/CTermOperationDlg.h"

#include "core/AppState.h"
#include "core/HelpPage.h"
#include "db/TermList.h"
#include "link/CCommStatusDlg.h"
#include "link/TermSession.h"
#include "platform/ui/MessageBox.h"

CTermOperationDlg::CTermOperationDlg(ui::DialogTemplate dialogTemplate, ui::Window* parent, int sendButtonId,
                                     int helpButtonId, int screenNo)
    : ui::Dialog(std::move(dialogTemplate), parent), screenNo_(screenNo) {
    using namespace ui::key_flag;
    SetKeys({{ui::Key::Escape, ui::IDCANCEL},
             {ui::Key::F8, sendButtonId, IfEnabled | Swallow | FocusButton},
             {ui::Key::F12, helpButtonId, FocusButton}});
    // With IDOK as the send button, a click is left to the dialog's OK handling, which CTimeSetDlg
    // routes to its send.
    if (sendButtonId != ui::IDOK) {
        MapCommand(sendButtonId, ui::Notify::Clicked, [this] { OnExecute(); });
    }
    MapCommand(helpButtonId, ui::Notify::Clicked, [this] { OnHelp(); });
    MapMessage(WM_COMM_DONE, [this](ui::WParam, ui::LParam) {
        OnCommDone();
        return 0;
    });
}

CTermOperationDlg::~CTermOperationDlg() {
    if (session_) {
        session_->DestroyWindow();
    }
}

void CTermOperationDlg::OnHelp() {
    OpenHelpPage(this, screenNo_);
}

void CTermOperationDlg::SetOperationCaption(const char* title) {
    SetWindowText(OperationCaption(screenNo_, title));
}

std::string CTermOperationDlg::ReadDialNumber() {
    return ReadTermDialNumber();
}

std::optional<std::string> CTermOperationDlg::CheckedDialNumber(const std::string& dial) {
    return CheckDialNumber(this, dial);
}

std::unique_ptr<CCommStatusDlg> CTermOperationDlg::NewSession(int operation) const {
    return NewTermSession(operation, timeScale_);
}

bool CTermOperationDlg::Ask(const char* question, const char* caption, unsigned buttons) {
    const int answer = ui::MessageBox(this, question, caption, buttons | ui::mb::IconQuestion);
    // Yes and OK both count, so one check serves both YesNo and OkCancel questions.
    return answer == ui::IDYES || answer == ui::IDOK;
}

bool CTermOperationDlg::Start(std::unique_ptr<CCommStatusDlg> session) {
    // When Create returns 0, the session is destroyed with the parameter and session_ is left as
    // it was.
    if (session->Create(this) == 0) {
        return false;
    }
    session->ShowWindow(true);
    session_ = std::move(session);
    return true;
}

bool CTermOperationDlg::AskAndStart(std::unique_ptr<CCommStatusDlg> session, const char* question,
                                    const char* caption, unsigned buttons) {
    // On No or Cancel, Start is never called and the session is dropped unsent.
    return Ask(question, caption, buttons) && Start(std::move(session));
}

OpeLogEntry CTermOperationDlg::ControlLogEntry(const char* detail) {
    OpeLogEntry entry;
    entry.TermId = CurrentTerminal.TERM_ID;
    entry.Kind = OpeTerminalControl;
    entry.Detail = detail;
    entry.Operator = CurrentUser.USER_NAME;
    entry.Result = OpeResultOk;
    return entry;
}

bool CTermOperationDlg::ReportFailure(int result, const char* failureMessage, bool withFtp) {
    return ShowSessionFailure(this, result, failureMessage, withFtp);
}

void CTermOperationDlg::ReportAndLog(int result, const char* failureMessage, OpeLogEntry entry,
                                     const char* cancelDetail) {
    // ControlLogEntry gives the entry OpeResultOk, and it becomes OpeResultNg only when a failure
    // was shown; it is written in both cases.
    if (ShowSessionFailure(this, result, failureMessage, false, cancelDetail)) {
        entry.Result = OpeResultNg;
    }
    WriteOperationLog(&entry);
}

void CTermOperationDlg::OnCommDone() {
    // A WM_COMM_DONE that arrives with no session running is ignored.
    if (!session_) {
        return;
    }
    // The window goes first, the session object lives on through OnSessionDone, and only then is
    // it freed.
    session_->DestroyWindow();
    OnSessionDone(*session_);
    session_.reset();
}
