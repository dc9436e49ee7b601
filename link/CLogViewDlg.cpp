/*
 * Implements the shared part of the log viewers. The constructor binds F2, F9, F12, Esc and Enter,
 * the button commands and WM_COMM_DONE. OnInitDialog shows the selected terminal, lets the
 * subclass fill its list, disables saving and printing, and arms a one-second timer. The timer
 * starts the read session. WM_COMM_DONE then either hands the job to the subclass and enables
 * saving and printing, or shows the failure. `session_` is set only while a session runs, and it
 * links the start of a read to its end.
 */
#include "link/CLogViewDlg.h"

#include "core/AppState.h"
#include "core/CErrorDlg.h"
#include "core/HelpPage.h"
#include "db/TermList.h"
#include "link/CCommStatusDlg.h"
#include "link/LinkMessages.h"
#include "link/TermSession.h"
#include "platform/text/Text.h"
#include "platform/ui/MessageBox.h"

CLogViewDlg::CLogViewDlg(ui::DialogTemplate dialogTemplate, ui::Window* parent, const Profile& profile,
                         int gridId)
    : ui::Dialog(std::move(dialogTemplate), parent), profile_(profile), grid_(*this, gridId) {
    using namespace ui::key_flag;
    // IfEnabled ties F2 and F9 to their buttons' state, so before a successful read these keys do
    // nothing. Enter goes to whichever button has the focus.
    SetKeys({{ui::Key::Escape, ui::IDCANCEL},
             {ui::Key::F2, ids::IDC_SAVE, IfEnabled | Swallow},
             {ui::Key::F9, ids::IDC_PRINT, IfEnabled | Swallow},
             {ui::Key::F12, ids::IDC_HELP, Swallow},
             {ui::Key::Enter, ui::kFocusedButton}});
    MapCommand(ids::IDC_SAVE, ui::Notify::Clicked, [this] { OnSave(); });
    MapCommand(ids::IDC_PRINT, ui::Notify::Clicked, [this] { OnPrint(); });
    MapCommand(ids::IDC_HELP, ui::Notify::Clicked, [this] { OnHelp(); });
    MapMessage(WM_COMM_DONE, [this](ui::WParam, ui::LParam) {
        OnCommDone();
        return 0;
    });
}

// A session that is still running when the viewer is destroyed has its window destroyed too.
CLogViewDlg::~CLogViewDlg() {
    if (session_) {
        session_->DestroyWindow();
    }
}

bool CLogViewDlg::OnInitDialog() {
    ShowSelectedTerminal(*this, profile_.screenNo, profile_.title);
    InitList();
    // Save and print stay off until OnCommDone sees a successful read.
    print_->EnableWindow(false);
    save_->EnableWindow(false);
    // The read starts from OnTimer 1000 ms later, once the dialog has been shown.
    SetTimer(kStartTimer, 1000);
    return true;
}

bool CLogViewDlg::PreTranslateMessage(const ui::KeyMessage& message) {
    // Enter presses the button that has the focus and nothing else: elsewhere it would press the default
    // button, and the viewer would close.
    if (message.key == ui::Key::Enter &&
        dynamic_cast<const ui::Button*>(ui::Window::FromWidgetOrParent(message.focus)) == nullptr) {
        return true;
    }
    return ui::Dialog::PreTranslateMessage(message);
}

// Column i of `columns` goes to grid column i + 1, with its header in row 0. For example, three
// columns fill grid columns 1 to 3. The row count of 0 empties the list.
void CLogViewDlg::SetupGrid(std::span<const Column> columns) {
    ui::CSpreadSheet& grid = Grid();
    grid.SetColumnCount(static_cast<int>(columns.size()));
    grid.SetRowCount(0);
    grid.SetSelectMode(ui::CSpreadSheet::SelectMode::MultiRow);
    grid.SetFontSize(10.0);
    grid.SetSelectionColors(0xFF0000, 0xFFFFFF);
    // A list to read and select from, not to edit.
    grid.SelectColumn(-1);
    grid.SelectRow(-1);
    grid.SetLocked(true);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const int col = static_cast<int>(i) + 1;
        grid.SetCellText(col, 0, columns[i].header);
        grid.SetColumnWidth(col, columns[i].width);
    }
}

void CLogViewDlg::OnTimer(unsigned /*id*/) {
    // The timer is killed first, so the read starts only once.
    KillTimer(kStartTimer);
    StartRead();
}

void CLogViewDlg::StartRead() {
    const std::string dial = ReadTermDialNumber();
    auto session = NewTermSession(profile_.operation, timeScale_);
    // Only CommMode 0 dials: the number must pass CheckDialNumber. Other modes leave the session's
    // DialNumber as NewTermSession set it.
    if (Settings.CommMode == 0) {
        const std::optional<std::string> checked = CheckDialNumber(this, dial);
        if (!checked) {
            return;  // the viewer stays open with an empty list
        }
        session->CommJob.DialNumber = *checked;
    }
    // When Create fails, the local unique_ptr frees the session and `session_` stays null, so
    // OnCommDone ignores any later WM_COMM_DONE.
    if (session->Create(this) == 0) {
        return;
    }
    session->ShowWindow(true);
    session_ = std::move(session);
    RedrawWindow();
}

// The job is read after DestroyWindow because the object lives on until the reset at the end.
void CLogViewDlg::OnCommDone() {
    if (!session_) {
        return;
    }
    session_->DestroyWindow();
    const CommJobData& job = session_->CommJob;
    if (job.Result == kCommSuccess) {
        OnReadDone(job);
        print_->EnableWindow(true);
        save_->EnableWindow(true);
    } else {
        ShowSessionFailure(this, job.Result, profile_.readFailed);
    }
    session_.reset();
}

std::string CLogViewDlg::SavePath() const {
    return ProgramSubfolder(profile_.folder) + CurrentTermDisplayId + "_" + profile_.fileName;
}

void CLogViewDlg::OnSave() {
    // A failed write only shows the profile's saveFailed text; nothing is retried.
    if (!WriteCsvFile(SavePath(), CsvLines())) {
        ui::MessageBox(this, profile_.saveFailed, "エラー", ui::mb::Ok | ui::mb::IconError);
        return;
    }
    ui::MessageBox(this, profile_.saved, "保存", ui::mb::Ok | ui::mb::IconInformation);
}

void CLogViewDlg::OnPrint() {
    const int count = Grid().GetSelectionCount();
    // With no row selected nothing prints. Otherwise the count is shown, for example "3行選択されました…",
    // and PrintSelected runs only on Yes.
    if (count <= 0) {
        ui::MessageBox(this, "印刷する行を１行以上選択してください", "エラー",
                       ui::mb::Ok | ui::mb::IconError);
        return;
    }
    if (ui::MessageBox(this, text::StrPrintf("%d行選択されました。印刷してもよろしいですか？", count),
                       "印刷確認", ui::mb::YesNo | ui::mb::IconQuestion) == ui::IDYES) {
        PrintSelected();
    }
}

void CLogViewDlg::OnHelp() {
    OpenHelpPage(this, profile_.screenNo);
}
