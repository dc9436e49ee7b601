#include "link/CTimeSetDlg.h"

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
#include <ctime>

namespace {

ui::DialogTemplate TimeSetTemplate() {
    using ui::ControlKind;
    namespace st = ui::style;
    ui::DialogTemplate t;
    t.id = CTimeSetDlg::kTemplateId;
    t.caption = "01:時刻設定";
    t.cx = 263;
    t.cy = 135;
    t.font = ui::FontDesc{"ＭＳ ゴシック", 10};
    t.style = ui::dialog_style::NoCloseBox;
    const unsigned field = st::Sunken | st::CenterV;
    const unsigned clock = field | st::Center;
    t.controls = {
        {ui::IDOK, ControlKind::Button, "F8:送信", 7, 111, 50, 17, st::Default},
        {CTimeSetDlg::IDC_HELP, ControlKind::Button, "F12:ﾍﾙﾌﾟ", 150, 111, 50, 17, 0},
        {ui::IDCANCEL, ControlKind::Button, "ESC:ｷｬﾝｾﾙ", 206, 111, 50, 17, 0},
        {-1, ControlKind::Label, "端末ＩＤ", 13, 33, 43, 12, st::CenterV},
        {-1, ControlKind::GroupBox, "", 7, 25, 249, 43, 0},
        {-1, ControlKind::Label, "名称", 13, 48, 38, 12, st::CenterV},
        {-1, ControlKind::Label, "年", 76, 85, 10, 14, st::CenterV},
        {-1, ControlKind::Label, "月", 100, 85, 12, 14, st::CenterV},
        {-1, ControlKind::Label, "日", 124, 85, 12, 14, st::CenterV},
        {-1, ControlKind::Label, "時", 150, 85, 12, 14, st::CenterV},
        {-1, ControlKind::Label, "分", 176, 85, 12, 14, st::CenterV},
        {-1, ControlKind::Label, "秒", 201, 85, 12, 14, st::CenterV},
        {-1, ControlKind::GroupBox, "設定時刻", 7, 73, 249, 30, 0},
        {CTimeSetDlg::IDC_USER, ControlKind::Label, "", 117, 7, 139, 14, field},
        {CTimeSetDlg::IDC_YEAR, ControlKind::Label, "", 50, 85, 25, 14, clock},
        {CTimeSetDlg::IDC_MONTH, ControlKind::Label, "", 86, 85, 13, 14, clock},
        {CTimeSetDlg::IDC_DAY, ControlKind::Label, "", 110, 85, 13, 14, clock},
        {CTimeSetDlg::IDC_HOUR, ControlKind::Label, "", 136, 85, 13, 14, clock},
        {CTimeSetDlg::IDC_MINUTE, ControlKind::Label, "", 161, 85, 13, 14, clock},
        {CTimeSetDlg::IDC_SECOND, ControlKind::Label, "", 186, 85, 13, 14, clock},
        {CTimeSetDlg::IDC_DISPLAY_ID, ControlKind::Label, "", 60, 33, 61, 13, field},
        {CTimeSetDlg::IDC_TERM_NAME, ControlKind::Label, "", 60, 48, 189, 13, field},
    };
    return t;
}

// One reading of the local clock.
std::tm ReadClock() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

std::string Format(const std::tm& t, const char* format) {
    char buf[16] = {};
    std::strftime(buf, sizeof buf, format, &t);
    return buf;
}

// The detail line of the error dialog for a failed time set; null for the results that show nothing.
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

CTimeSetDlg::CTimeSetDlg(ui::Window* parent) : ui::Dialog(TimeSetTemplate(), parent) {
    MapCommand(IDC_HELP, ui::Notify::Clicked, [this] { OnHelp(); });
    MapMessage(WM_COMM_DONE, [this](ui::WParam, ui::LParam) {
        OnCommDone();
        return 0;
    });
}

CTimeSetDlg::~CTimeSetDlg() {
    if (session_) {
        session_->DestroyWindow();
    }
}

bool CTimeSetDlg::OnInitDialog() {
    if (CurrentTerminal.TERM_ID.empty()) {
        SetWindowText(text::StrPrintf("%02d:時刻設定", kScreenNo));
    } else {
        SetWindowText(text::StrPrintf("%02d:時刻設定 (%s)", kScreenNo, TerminalModeName(Settings.PcMode)));
    }
    SetDlgItemText(IDC_USER, CurrentUser.USER_NAME);
    SetDlgItemText(IDC_DISPLAY_ID, CurrentTermDisplayId);
    SetDlgItemText(IDC_TERM_NAME, CurrentTermName);
    ShowClock();
    SetTimer(kClockTimer, 1000);
    return true;
}

void CTimeSetDlg::ShowClock() {
    const std::tm now = ReadClock();
    SetDlgItemText(IDC_YEAR, Format(now, "%Y"));
    SetDlgItemText(IDC_MONTH, Format(now, "%m"));
    SetDlgItemText(IDC_DAY, Format(now, "%d"));
    SetDlgItemText(IDC_HOUR, Format(now, "%H"));
    SetDlgItemText(IDC_MINUTE, Format(now, "%M"));
    SetDlgItemText(IDC_SECOND, Format(now, "%S"));
}

void CTimeSetDlg::OnTimer(unsigned id) {
    if (id == kClockTimer) {
        ShowClock();
    }
}

void CTimeSetDlg::OnOK() {
    OnSetTime();
}

void CTimeSetDlg::OnHelp() {
    OpenHelpPage(this, kScreenNo);
}

bool CTimeSetDlg::PreTranslateMessage(const ui::KeyMessage& message) {
    switch (message.key) {
        case ui::Key::Escape:
            OnCancel();
            return true;
        case ui::Key::F8:
            GotoDlgCtrl(ui::IDOK);
            if (GetDlgItem(ui::IDOK) != nullptr && GetDlgItem(ui::IDOK)->IsWindowEnabled()) {
                OnOK();
            }
            return true;
        case ui::Key::F12:
            GotoDlgCtrl(IDC_HELP);
            OnHelp();
            return true;
        default:
            return ui::Dialog::PreTranslateMessage(message);
    }
}

void CTimeSetDlg::OnSetTime() {
    KIHON_REC kihon;
    kihon.TERM_ID = CurrentTerminal.TERM_ID;
    CKihonTable().ReadRecord(&kihon);
    std::string dial(text::Trim(kihon.TELNO));
    dial.erase(std::remove(dial.begin(), dial.end(), '_'), dial.end());

    auto session = std::make_unique<CCommStatusDlg>();
    session->SetTimeScale(timeScale_);
    CommJobData& job = session->CommJob;
    job.DisplayId = CurrentTermDisplayId;
    job.TermName = CurrentTermName;
    job.CommMode = Settings.CommMode;
    job.Operation = kCommTimeSet;
    if (Settings.CommMode == 0) {
        if (dial.empty()) {
            ui::MessageBox(this, "接続回線番号が設定されていません。", "エラー",
                           ui::mb::Ok | ui::mb::IconError);
            return;
        }
        job.DialNumber = dial;
    }
    const std::tm now = ReadClock();
    job.SetTime = Format(now, "%Y") + Format(now, "%m") + Format(now, "%d") + Format(now, "%H") +
                  Format(now, "%M") + Format(now, "%S");
    if (ui::MessageBox(this, "時刻設定を行います。よろしいですか？", "時刻設定確認",
                       ui::mb::YesNo | ui::mb::IconQuestion) != ui::IDYES) {
        return;
    }
    if (session->Create(this) == 0) {
        return;
    }
    session->ShowWindow(true);
    session_ = std::move(session);
}

void CTimeSetDlg::OnCommDone() {
    if (!session_) {
        return;
    }
    session_->DestroyWindow();
    OnTimeSetDone();
    session_.reset();
}

void CTimeSetDlg::OnTimeSetDone() {
    logEntry_ = OpeLogEntry{};
    logEntry_.TermId = CurrentTerminal.TERM_ID;
    logEntry_.Kind = OpeTerminalControl;
    logEntry_.Detail = "時刻設定";
    logEntry_.Operator = CurrentUser.USER_NAME;
    logEntry_.Result = OpeResultOk;
    if (const char* detail = FailureDetail(session_->CommJob.Result); detail != nullptr) {
        CErrorDlg error(this);
        error.m_strMessage = "時刻設定が出来ませんでした。";
        error.m_strDetail = detail;
        error.DoModal();
        logEntry_.Result = OpeResultNg;
    }
    WriteOperationLog(&logEntry_);
}
