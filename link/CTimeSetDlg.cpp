/*
 * Runs the time set screen. OnInitDialog shows the operator and terminal, draws the clock and
 * starts a one-second timer whose ticks redraw it through OnTimer. The send button is IDOK, so
 * both F8 and a click reach OnOK, which calls OnSetTime. OnSetTime checks the dial number in mode
 * 0, stamps the job with the current time and starts the session after the question. OnSessionDone
 * reports and logs the result with fixed texts.
 */
#include "link/CTimeSetDlg.h"

#include "core/AppState.h"
#include "core/TimeStamp.h"
#include "db/TermList.h"
#include "link/CCommStatusDlg.h"
#include "platform/text/Text.h"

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
    // The six clock fields are sunken and centred both across and down.
    const unsigned clock = field | st::Center;
    t.controls = {
        {ui::IDOK, ControlKind::Button, "F8:送信", 7, 111, 50, 17, st::Default},
        {CTimeSetDlg::IDC_HELP, ControlKind::Button, "F12:ﾍﾙﾌﾟ", 150, 111, 50, 17, 0},
        {ui::IDCANCEL, ControlKind::Button, "ESC:ｷｬﾝｾﾙ", 206, 111, 50, 17, 0},
        {-1, ControlKind::Label, "端末ＩＤ", 13, 33, 43, 12, st::CenterV},
        {-1, ControlKind::GroupBox, "", 7, 25, 249, 43, 0},
        {-1, ControlKind::Label, "名称", 13, 48, 38, 12, st::CenterV},
        {-1, ControlKind::Label, "年", 76, 85, 10, 14, st::CenterV},
        {-1, ControlKind::Label, "月", 100, 85, 10, 14, st::CenterV},
        {-1, ControlKind::Label, "日", 124, 85, 12, 14, st::CenterV},
        {-1, ControlKind::Label, "時", 150, 85, 10, 14, st::CenterV},
        {-1, ControlKind::Label, "分", 176, 85, 10, 14, st::CenterV},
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

}  // namespace

CTimeSetDlg::CTimeSetDlg(ui::Window* parent)
    : CTermOperationDlg(TimeSetTemplate(), parent, ui::IDOK, IDC_HELP, kScreenNo) {}

bool CTimeSetDlg::OnInitDialog() {
    SetOperationCaption("時刻設定");
    user_->SetWindowText(CurrentUser.USER_NAME);
    displayId_->SetWindowText(CurrentTermDisplayId);
    termName_->SetWindowText(CurrentTermName);
    // Drawn once here so the fields are already filled before the first tick a second later.
    ShowClock();
    SetTimer(kClockTimer, 1000);
    return true;
}

void CTimeSetDlg::ShowClock() {
    // One reading for all six fields, so that they never mix two seconds.
    const std::tm now = LocalNow();
    year_->SetWindowText(FormatTime("%Y", now));
    month_->SetWindowText(FormatTime("%m", now));
    day_->SetWindowText(FormatTime("%d", now));
    hour_->SetWindowText(FormatTime("%H", now));
    minute_->SetWindowText(FormatTime("%M", now));
    second_->SetWindowText(FormatTime("%S", now));
}

void CTimeSetDlg::OnTimer(unsigned id) {
    // Ticks of any other timer ID are ignored.
    if (id == kClockTimer) {
        ShowClock();
    }
}

void CTimeSetDlg::OnOK() {
    OnSetTime();
}

void CTimeSetDlg::OnSetTime() {
    const std::string dial = ReadDialNumber();
    auto session = NewSession(kCommTimeSet);
    // Unlike the sensor block screen, a refused dial number only returns; the screen stays open
    // and the prepared session is dropped.
    if (Settings.CommMode == 0) {
        const std::optional<std::string> checked = CheckedDialNumber(dial);
        if (!checked) {
            return;
        }
        session->CommJob.DialNumber = *checked;
    }
    // The time sent is the moment of F8: the time the operator spends on the question is not added.
    session->CommJob.SetTime = FormatTime("%Y%m%d%H%M%S", LocalNow());
    // The result is not kept: after a No the screen simply stays as it was.
    AskAndStart(std::move(session), "時刻設定を行います。よろしいですか？", "時刻設定確認");
}

void CTimeSetDlg::OnSessionDone(const CCommStatusDlg& session) {
    // Every finished session is logged with the detail 時刻設定, and only a failure changes the logged
    // result.
    ReportAndLog(session.CommJob.Result, "時刻設定が出来ませんでした。", ControlLogEntry("時刻設定"));
}
