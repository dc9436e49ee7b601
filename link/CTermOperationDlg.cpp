#include "link/CTermOperationDlg.h"

#include "core/AppState.h"
#include "core/CErrorDlg.h"
#include "core/HelpPage.h"
#include "db/TermList.h"
#include "db/tables/CKihonTable.h"
#include "link/CCommStatusDlg.h"
#include "platform/text/Text.h"
#include "platform/ui/Control.h"
#include "platform/ui/MessageBox.h"

#include <algorithm>

namespace {

// The detail line of the error dialog for a failed session; null for the results that show nothing (success
// and the FTP results, which these operations never give).
const char* FailureDetail(int result) {
    switch (result) {
        case kCommTransmissionError:
        case kCommInfoReceived:
        case kCommUserCancel:
        case kCommAuthError:
        case kCommModemError:
        case kCommLineError:
        case kCommBadDialNumber:
            return CommResultText(result);
        default:
            return nullptr;
    }
}

}  // namespace

CTermOperationDlg::CTermOperationDlg(ui::DialogTemplate dialogTemplate, ui::Window* parent, int sendButtonId,
                                     int helpButtonId, int screenNo)
    : ui::Dialog(std::move(dialogTemplate), parent),
      sendButtonId_(sendButtonId),
      helpButtonId_(helpButtonId),
      screenNo_(screenNo) {
    MapCommand(helpButtonId_, ui::Notify::Clicked, [this] { OnHelp(); });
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

bool CTermOperationDlg::PreTranslateMessage(const ui::KeyMessage& message) {
    switch (message.key) {
        case ui::Key::Escape:
            OnCancel();
            return true;
        case ui::Key::F8: {
            GotoDlgCtrl(sendButtonId_);
            const ui::Control* send = GetDlgItem(sendButtonId_);
            if (send != nullptr && send->IsWindowEnabled()) {
                OnExecute();
            }
            return true;
        }
        case ui::Key::F12:
            GotoDlgCtrl(helpButtonId_);
            OnHelp();
            return true;
        default:
            return ui::Dialog::PreTranslateMessage(message);
    }
}

std::string CTermOperationDlg::ReadDialNumber() {
    KIHON_REC kihon;
    kihon.TERM_ID = CurrentTerminal.TERM_ID;
    CKihonTable().ReadRecord(&kihon);
    std::string dial(text::Trim(kihon.TELNO));
    dial.erase(std::remove(dial.begin(), dial.end(), '_'), dial.end());
    return dial;
}

std::unique_ptr<CCommStatusDlg> CTermOperationDlg::NewSession(int operation) const {
    auto session = std::make_unique<CCommStatusDlg>();
    session->SetTimeScale(timeScale_);
    CommJobData& job = session->CommJob;
    job.DisplayId = CurrentTermDisplayId;
    job.TermName = CurrentTermName;
    job.CommMode = Settings.CommMode;
    job.Operation = operation;
    return session;
}

bool CTermOperationDlg::AskAndStart(std::unique_ptr<CCommStatusDlg> session, const char* question,
                                    const char* caption) {
    if (ui::MessageBox(this, question, caption, ui::mb::YesNo | ui::mb::IconQuestion) != ui::IDYES) {
        return false;
    }
    if (session->Create(this) == 0) {
        return false;
    }
    session->ShowWindow(true);
    session_ = std::move(session);
    return true;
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

void CTermOperationDlg::ReportAndLog(int result, const char* failureMessage, OpeLogEntry entry) {
    if (const char* detail = FailureDetail(result); detail != nullptr) {
        CErrorDlg error(this);
        error.m_strMessage = failureMessage;
        error.m_strDetail = detail;
        error.DoModal();
        entry.Result = OpeResultNg;
    }
    WriteOperationLog(&entry);
}

void CTermOperationDlg::OnCommDone() {
    if (!session_) {
        return;
    }
    session_->DestroyWindow();
    OnSessionDone(*session_);
    session_.reset();
}
