#include "link/CTermOperationDlg.h"

#include "core/AppState.h"
#include "core/CErrorDlg.h"
#include "core/HelpPage.h"
#include "db/TermList.h"
#include "db/tables/CKihonTable.h"
#include "link/CCommStatusDlg.h"
#include "link/DialNumber.h"
#include "platform/text/Text.h"
#include "platform/ui/MessageBox.h"

#include <algorithm>

namespace {

// The detail line of the error dialog for a failed session; null for the results that show nothing (success,
// and the FTP results unless the screen runs on the LAN line).
const char* FailureDetail(int result, bool withFtp) {
    switch (result) {
        case kCommFtpConnectError:
        case kCommFtpGetError:
        case kCommFtpPutError:
            return withFtp ? CommResultText(result) : nullptr;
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
    : ui::Dialog(std::move(dialogTemplate), parent), screenNo_(screenNo) {
    using namespace ui::key_flag;
    SetKeys({{ui::Key::Escape, ui::IDCANCEL},
             {ui::Key::F8, sendButtonId, IfEnabled | Swallow | FocusButton},
             {ui::Key::F12, helpButtonId, FocusButton}});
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
    if (CurrentTerminal.TERM_ID.empty()) {
        SetWindowText(text::StrPrintf("%02d:%s", screenNo_, title));
    } else {
        SetWindowText(text::StrPrintf("%02d:%s (%s)", screenNo_, title, TerminalModeName(Settings.PcMode)));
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

std::optional<std::string> CTermOperationDlg::CheckedDialNumber(const std::string& dial) {
    if (dial.empty()) {
        ui::MessageBox(this, "接続回線番号が設定されていません。", "エラー", ui::mb::Ok | ui::mb::IconError);
        return std::nullopt;
    }
    // The session would refuse it too, but only after the operator confirmed and the window opened.
    if (!ModemDialString(dial)) {
        ui::MessageBox(this, "接続回線番号が正しくありません。", "エラー", ui::mb::Ok | ui::mb::IconError);
        return std::nullopt;
    }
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

bool CTermOperationDlg::Ask(const char* question, const char* caption, unsigned buttons) {
    const int answer = ui::MessageBox(this, question, caption, buttons | ui::mb::IconQuestion);
    return answer == ui::IDYES || answer == ui::IDOK;
}

bool CTermOperationDlg::Start(std::unique_ptr<CCommStatusDlg> session) {
    if (session->Create(this) == 0) {
        return false;
    }
    session->ShowWindow(true);
    session_ = std::move(session);
    return true;
}

bool CTermOperationDlg::AskAndStart(std::unique_ptr<CCommStatusDlg> session, const char* question,
                                    const char* caption, unsigned buttons) {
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
    const char* detail = FailureDetail(result, withFtp);
    if (detail == nullptr) {
        return false;
    }
    CErrorDlg error(this);
    error.m_strMessage = failureMessage;
    error.m_strDetail = detail;
    error.DoModal();
    return true;
}

void CTermOperationDlg::ReportAndLog(int result, const char* failureMessage, OpeLogEntry entry) {
    if (ReportFailure(result, failureMessage)) {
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
