/*
 * Helpers for screens that run a session with the selected terminal. Each one reads the globals
 * CurrentTerminal, CurrentTermDisplayId, CurrentTermName, CurrentUser and Settings at the call, so
 * it follows whatever terminal is selected then. The dial number is read and checked before any
 * session is built. A finished session's result goes to ShowSessionFailure, which asks
 * SessionFailureDetail whether it is a failure to report.
 */
#include "link/TermSession.h"

#include "core/AppState.h"
#include "core/CErrorDlg.h"
#include "core/ControlIds.h"
#include "db/TermList.h"
#include "db/tables/CKihonTable.h"
#include "link/CCommStatusDlg.h"
#include "link/DialNumber.h"
#include "platform/text/Text.h"
#include "platform/ui/MessageBox.h"

#include <algorithm>

std::string OperationCaption(int screenNo, const char* title) {
    // With no terminal selected (empty TERM_ID) the mode name is left out; for example, screen 3
    // titled "X" gives "03:X".
    if (CurrentTerminal.TERM_ID.empty()) {
        return text::StrPrintf("%02d:%s", screenNo, title);
    }
    return text::StrPrintf("%02d:%s (%s)", screenNo, title, TerminalModeName(Settings.PcMode));
}

void ShowSelectedTerminal(ui::Window& screen, int screenNo, const char* title) {
    screen.SetWindowText(OperationCaption(screenNo, title));
    screen.SetDlgItemText(ids::IDC_LOGIN_USER, CurrentUser.USER_NAME);
    screen.SetDlgItemText(ids::IDC_TERM_ID, CurrentTermDisplayId);
    screen.SetDlgItemText(ids::IDC_TERM_NAME, CurrentTermName);
}

std::string ReadTermDialNumber() {
    KIHON_REC kihon;
    kihon.TERM_ID = CurrentTerminal.TERM_ID;
    // The record is keyed by the selected terminal's TERM_ID, and ReadRecord fills TELNO in place.
    CKihonTable().ReadRecord(&kihon);
    std::string dial(text::Trim(kihon.TELNO));
    // Underscores go after the trim; for example, " 03_1234_5678 " becomes "0312345678".
    dial.erase(std::remove(dial.begin(), dial.end(), '_'), dial.end());
    return dial;
}

std::optional<std::string> CheckDialNumber(ui::Window* owner, const std::string& dial) {
    if (dial.empty()) {
        ui::MessageBox(owner, "接続回線番号が設定されていません。", "エラー", ui::mb::Ok | ui::mb::IconError);
        return std::nullopt;
    }
    // The session would refuse it too, but only after the operator confirmed and the window opened.
    if (!ModemDialString(dial)) {
        ui::MessageBox(owner, "接続回線番号が正しくありません。", "エラー", ui::mb::Ok | ui::mb::IconError);
        return std::nullopt;
    }
    return dial;
}

std::unique_ptr<CCommStatusDlg> NewTermSession(int operation, int timeScale) {
    auto session = std::make_unique<CCommStatusDlg>();
    session->SetTimeScale(timeScale);
    CommJobData& job = session->CommJob;
    job.DisplayId = CurrentTermDisplayId;
    job.TermName = CurrentTermName;
    job.CommMode = Settings.CommMode;
    job.Operation = operation;
    return session;
}

// The FTP codes give text only when withFtp is set, and the other listed codes always do. Any
// other code, success included, gives null, which ShowSessionFailure takes as nothing to report.
const char* SessionFailureDetail(int result, bool withFtp) {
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

bool ShowSessionFailure(ui::Window* owner, int result, const char* failureMessage, bool withFtp,
                        const char* cancelDetail) {
    const char* detail = SessionFailureDetail(result, withFtp);
    // A null detail means no dialog is shown, and false tells the caller nothing was reported.
    if (detail == nullptr) {
        return false;
    }
    CErrorDlg error(owner);
    error.m_strMessage = failureMessage;
    // cancelDetail replaces the detail only for kCommUserCancel and only when given; every other
    // result keeps the standard text.
    error.m_strDetail = result == kCommUserCancel && cancelDetail != nullptr ? cancelDetail : detail;
    error.DoModal();
    return true;
}
