/*
 * Drives the terminal print screen. The operator picks list or detailed print and a range of
 * terminal IDs; OnOK checks the range, asks for confirmation and posts the request to the print
 * thread, whose progress and done messages then update and close the screen. m_running records
 * which kind of print is under way: it blocks a second OnOK, decides what OnCancel does and how
 * OnPrintDone reports. PrintCancelFlag is shared with the print thread; it is cleared when the
 * screen opens and set by cancel.
 */
#include "print/CPrintTermDlg.h"

#include <filesystem>
#include <memory>
#include <utility>

#include "core/CCopySourceDlg.h"
#include "core/HelpPage.h"
#include "db/TermList.h"
#include "platform/text/Text.h"
#include "platform/ui/MessageBox.h"
#include "print/CPrintTh.h"
#include "print/PrintByKind.h"
#include "print/PrintRequest.h"
#include "print/PrintWorkDb.h"
#include "print/ReportText.h"

namespace {

ui::DialogTemplate PrintTermTemplate() {
    using ui::ControlKind;
    namespace st = ui::style;
    ui::DialogTemplate t;
    t.id = CPrintTermDlg::kTemplateId;
    t.caption = "端末印刷";
    t.cx = 230;
    t.cy = 138;
    t.font = ui::FontDesc{"ＭＳ ゴシック", 10};
    t.controls = {
        {CPrintTermDlg::IDC_LIST, ControlKind::Radio, "一覧", 14, 8, 50, 12, st::Group},
        {CPrintTermDlg::IDC_DETAIL, ControlKind::Radio, "詳細", 70, 8, 50, 12, 0},
        {-1, ControlKind::GroupBox, "範囲", 7, 24, 216, 60, 0},
        {-1, ControlKind::Label, "開始端末ＩＤ", 14, 38, 60, 12, st::CenterV},
        {CPrintTermDlg::IDC_FROM, ControlKind::Edit, "", 78, 37, 70, 13, st::Number},
        {CPrintTermDlg::IDC_SEARCH_FROM, ControlKind::Button, "検索", 156, 36, 50, 15, 0},
        {-1, ControlKind::Label, "終了端末ＩＤ", 14, 60, 60, 12, st::CenterV},
        {CPrintTermDlg::IDC_TO, ControlKind::Edit, "", 78, 59, 70, 13, st::Number},
        {CPrintTermDlg::IDC_SEARCH_TO, ControlKind::Button, "検索", 156, 58, 50, 15, 0},
        {CPrintTermDlg::IDC_PROGRESS, ControlKind::Label, "", 7, 88, 216, 22, 0},
        {ui::IDOK, ControlKind::Button, "F1：印刷", 7, 114, 66, 16, 0},
        {CPrintTermDlg::IDC_HELP, ControlKind::Button, "F12：ﾍﾙﾌﾟ", 82, 114, 66, 16, 0},
        {ui::IDCANCEL, ControlKind::Button, "ESC：ｷｬﾝｾﾙ", 157, 114, 66, 16, 0},
    };
    return t;
}

void Error(const ui::Window* owner, const char* text, const char* caption = "印刷") {
    ui::MessageBox(owner, text, caption, ui::mb::Ok | ui::mb::IconError);
}

}  // namespace

// The print thread answers through these two messages, so the screen must stay open until
// WM_PRINT_DONE arrives.
CPrintTermDlg::CPrintTermDlg(ui::Window* parent) : ui::Dialog(PrintTermTemplate(), parent) {
    MapCommand(IDC_SEARCH_FROM, ui::Notify::Clicked, [this] { OnSearchFrom(); });
    MapCommand(IDC_SEARCH_TO, ui::Notify::Clicked, [this] { OnSearchTo(); });
    MapCommand(IDC_HELP, ui::Notify::Clicked, [this] { OnHelp(); });
    MapMessage(WM_PRINT_DONE, [this](ui::WParam w, ui::LParam l) {
        OnPrintDone(w, l);
        return 0;
    });
    MapMessage(WM_PRINT_PROGRESS, [this](ui::WParam w, ui::LParam l) {
        OnPrintProgress(static_cast<int>(w), static_cast<int>(l));
        return 0;
    });
}

void CPrintTermDlg::DoDataExchange(bool saving) {
    if (!saving) {
        // The edits are attached only when data is loaded, and no values are saved back through
        // this exchange.
        m_from.Attach(*this, IDC_FROM);
        m_to.Attach(*this, IDC_TO);
    }
}

bool CPrintTermDlg::OnInitDialog() {
    m_running = Running::No;
    // Clearing the flag here keeps a cancel from an earlier screen from stopping a new batch at
    // once.
    PrintCancelFlag = 0;
    CheckRadioButton(IDC_LIST, IDC_DETAIL, IDC_LIST);
    // Both IDs must be exactly 8 characters, and OnOK checks that length.
    m_from.SetLimitText(8);
    m_to.SetLimitText(8);
    SetWindowText(text::StrPrintf("%02d:端末印刷", kScreenNumber));
    return true;
}

void CPrintTermDlg::OnOK() {
    if (m_running != Running::No) {
        return;  // one print at a time: the one under way answers first
    }
    const std::string from = m_from.GetWindowText();
    const std::string to = m_to.GetWindowText();
    if (from.size() != 8) {
        Error(this, "開始IDを入力してください。");
        return;
    }
    if (to.size() != 8) {
        Error(this, "終了IDを入力してください。");
        return;
    }
    const long first = report_text::LeadingNumber(from);
    const long last = report_text::LeadingNumber(to);
    // The ends are compared as the numbers LeadingNumber gives, the same measure the batch uses to
    // pick its terminals.
    if (first > last) {
        Error(this, "端末範囲指定が不正です。");
        return;
    }
    long count = 0;
    // The count uses the batch's own test, so the number in the question matches the terminals
    // that will be printed.
    for (const TERMINFO_REC& e : TermListEntries().first(static_cast<std::size_t>(std::max(TermCount, 0)))) {
        if (e.TERM_ID.empty()) {
            break;
        }
        const long n = report_text::LeadingNumber(e.TERM_ID);
        count += n >= first && n <= last ? 1 : 0;
    }
    if (count == 0) {
        Error(this, "印刷対象の端末はありません。");
        return;
    }
    const std::string question =
        "印刷対象の端末が" + text::ToFullWidthDigits(std::to_string(count)) + "端末あります。印刷しますか？";
    if (ui::MessageBox(this, question, "印刷", ui::mb::YesNo | ui::mb::IconInformation) != ui::IDYES) {
        return;
    }
    if (!ConfirmDefaultPrinter(this)) {
        return;
    }
    std::error_code ec;
    if (!std::filesystem::exists(PrintWorkDbPath(), ec)) {
        Error(this, "印刷用ＭＤＢがありません。");
        return;
    }
    // The request stays owned here until it is posted; once posted, the print thread takes it
    // through WParam.
    auto req = std::make_unique<PrintRequest>();
    req->FROM_TERM_ID = from;
    req->TO_TERM_ID = to;
    req->OWNER_WND = Handle();
    // Both run on the print thread, the list too: it opens every terminal's database of the range, minutes
    // for thousands, while this screen keeps painting.
    const bool list = IsDlgButtonChecked(IDC_LIST);
    req->PRINT_KIND = list ? PrintKind::TerminalList : PrintKind::AllTerminals;
    // The state is set and the inputs are disabled before posting, so the answer, handled after
    // OnOK returns, finds them in place.
    m_running = list ? Running::List : Running::Batch;
    EnableInputs(false);
    SetDlgItemText(IDC_PROGRESS, kPrintingNotice);
    PrintRequest* handed = req.release();
    if (PrintThread == nullptr ||
        !PrintThread->PostThreadMessage(WM_PRINT_START, reinterpret_cast<ui::WParam>(handed), 0)) {
        // Without the print thread no answer would ever come: report it and stay usable.
        delete handed;
        m_running = Running::No;
        EnableInputs(true);
        SetDlgItemText(IDC_PROGRESS, "");
        Error(this, "印刷処理でエラーが発生しました。", "エラー");
    }
}

void CPrintTermDlg::EnableInputs(bool enable) {
    // Cancel is left out so that a running batch can still be cancelled.
    for (const int id :
         {IDC_FROM, IDC_TO, IDC_SEARCH_FROM, IDC_SEARCH_TO, IDC_HELP, static_cast<int>(ui::IDOK)}) {
        EnableDlgItem(id, enable);
    }
}

void CPrintTermDlg::OnCancel() {
    if (m_running == Running::List) {
        return;  // the list is not cancelled: it answers when it has printed
    }
    PrintCancelFlag = 1;
    if (m_running == Running::Batch) {
        return;  // the batch stops at its next check and answers
    }
    // With nothing running the flag is set as well, and the next OnInitDialog clears it again.
    EndDialog(ui::IDCANCEL);
}

void CPrintTermDlg::OnPrintProgress(int report, int reports) {
    // Progress is shown only for a batch; messages arriving during a list print are ignored.
    if (m_running != Running::Batch) {
        return;
    }
    SetDlgItemText(IDC_PROGRESS,
                   std::string(kPrintingNotice) + text::StrPrintf("\n%d / %d", report, reports));
}

void CPrintTermDlg::OnPrintDone(ui::WParam result, ui::LParam failed) {
    const Running ended = std::exchange(m_running, Running::No);
    if (ended == Running::List) {
        TellReportFailure(this, static_cast<ReportFailure>(failed));
        EndDialog(ui::IDOK);
        return;
    }
    // A batch that returned 1 closes without a box, even after a cancel; a result of 0 shows the
    // error box or the cancel box depending on the flag.
    if (PrintCancelFlag.load() == 0 && result == 0) {
        Error(this, "印刷処理でエラーが発生しました。", "エラー");
    } else if (PrintCancelFlag.load() == 1 && result == 0) {
        Error(this, "印刷処理をキャンセルしました。", "中断");
    }
    EndDialog(ui::IDCANCEL);
}

void CPrintTermDlg::Search(CDigitEdit& edit) {
    CCopySourceDlg dlg(this);
    dlg.m_nTitleMode = 1;  // "端末選択": one end of the range
    // Only a confirmed selection overwrites the edit; closing the search any other way leaves the
    // ID as it was.
    if (dlg.DoModal() == ui::IDOK && dlg.m_bSelected == 1) {
        edit.SetWindowText(dlg.m_strTermId);
    }
}

void CPrintTermDlg::OnSearchFrom() {
    Search(m_from);
}

void CPrintTermDlg::OnSearchTo() {
    Search(m_to);
}

void CPrintTermDlg::OnHelp() {
    OpenHelpPage(this, kScreenNumber);
}

bool CPrintTermDlg::PreTranslateMessage(const ui::KeyMessage& message) {
    switch (message.key) {
        // Enter always runs the focused button's action and is always consumed, so it never falls
        // through to the dialog's default button.
        case ui::Key::Enter:
            switch (message.focusId) {
                case ui::IDOK:
                    OnOK();
                    break;
                case ui::IDCANCEL:
                    OnCancel();
                    break;
                case IDC_SEARCH_FROM:
                    OnSearchFrom();
                    break;
                case IDC_SEARCH_TO:
                    OnSearchTo();
                    break;
                case IDC_HELP:
                    OnHelp();
                    break;
                default:
                    break;
            }
            return true;
        case ui::Key::Escape:
            OnCancel();
            return true;
        case ui::Key::F1:
            // F1 follows the enabled state of OK, which EnableInputs turns off while a print runs,
            // and OnOK checks m_running as well.
            if (GetDlgItem(ui::IDOK) != nullptr && GetDlgItem(ui::IDOK)->IsWindowEnabled()) {
                GotoDlgCtrl(ui::IDOK);
                OnOK();
            }
            return true;
        case ui::Key::F12:
            OnHelp();
            // Focus moves to the help button after the page is opened.
            GotoDlgCtrl(IDC_HELP);
            return true;
        default:
            return ui::Dialog::PreTranslateMessage(message);
    }
}
