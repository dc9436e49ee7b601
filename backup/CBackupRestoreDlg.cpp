/*
 * Dialog that backs up the ticked terminals listed from the database into a folder, or restores
 * the ticked sets listed from that folder, through the BackupProcedures member. The backup and
 * restore radio buttons set mode_ and refill the grid, either from M_TERMINFO or from
 * procs_.ListRestoreSets(). Edits in the folder field and the folder browser keep procs_'s folder
 * in step with that field. OnOK checks the folder, the ticks and, for a restore, a confirmation.
 * It then walks the grid rows, reading the hidden ID, tenant and kind columns, with every control
 * disabled for the run.
 */
#include "backup/CBackupRestoreDlg.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/HelpPage.h"
#include "db/DbConnection.h"
#include "platform/text/Text.h"
#include "platform/ui/App.h"
#include "platform/ui/FolderBrowser.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WaitCursor.h"

namespace {

constexpr const char* kSelectAll = "全選択";
constexpr const char* kUnselectAll = "全解除";
constexpr const char* kTermListError = "送信機情報の読込みでエラーが発生しました";

ui::DialogTemplate BackupRestoreTemplate() {
    using D = CBackupRestoreDlg;
    using ui::ControlKind;
    namespace st = ui::style;
    ui::DialogTemplate t;
    t.id = 208;
    t.caption = "バックアップ/リストア";
    t.cx = 277;
    t.cy = 345;
    t.font = ui::FontDesc{"ＭＳ ゴシック", 10};
    t.controls = {
        {-1, ControlKind::GroupBox, "バックアップ/リストア", 7, 5, 263, 32, 0},
        {D::IDC_BACKUP, ControlKind::Radio, "バックアップ", 20, 18, 70, 12, st::Group},
        {D::IDC_RESTORE, ControlKind::Radio, "リストア", 110, 18, 70, 12, 0},
        {D::IDC_FOLDER_GROUP, ControlKind::GroupBox, "バックアップ先", 7, 41, 263, 34, 0},
        {D::IDC_FOLDER, ControlKind::Edit, "", 15, 54, 200, 14, 0},
        {D::IDC_BROWSE, ControlKind::Button, "参照", 221, 53, 42, 16, 0},
        {-1, ControlKind::GroupBox, "送信機一覧", 7, 79, 263, 236, 0},
        {D::IDC_GRID, ControlKind::Grid, "", 15, 91, 247, 197, 0},
        {D::IDC_SELECT_ALL, ControlKind::Button, "全選択", 15, 293, 60, 16, 0},
        {ui::IDOK, ControlKind::Button, "F2：実行", 7, 321, 65, 18, 0},
        {D::IDC_HELP, ControlKind::Button, "F12：ﾍﾙﾌﾟ", 135, 321, 65, 18, 0},
        {ui::IDCANCEL, ControlKind::Button, "ESC:ｷｬﾝｾﾙ", 205, 321, 65, 18, 0},
        {D::IDC_DUMMY, ControlKind::Button, "dmy", 0, 0, 1, 1, st::Default | st::Hidden | st::Disabled},
    };
    return t;
}

// "AB-123456" from "AB123456".
std::string DisplayId(const std::string& termId) {
    // A one-character ID would make substr(2) throw std::out_of_range, so IDs shorter than two
    // come back unchanged; a two-character "AB" gives "AB-".
    return termId.size() < 2 ? termId : termId.substr(0, 2) + "-" + termId.substr(2);
}

}  // namespace

// procs_ gets two callbacks: one that shows its errors as an error box over this dialog, and one
// that handles waiting messages during its work.
CBackupRestoreDlg::CBackupRestoreDlg(ui::Window* parent)
    : ui::Dialog(BackupRestoreTemplate(), parent),
      procs_(
          [this](const std::string& text, const std::string& caption) {
              ui::MessageBox(this, text, caption, ui::mb::Ok | ui::mb::IconError);
          },
          [] { ui::App::PumpWaitingMessages(); }) {
    using namespace ui::key_flag;
    // While a run has the buttons disabled, no key may start, help or close anything.
    SetKeys({{ui::Key::Escape, ui::IDCANCEL, IfEnabled | Swallow},
             {ui::Key::F2, ui::IDOK, IfEnabled | Swallow},
             {ui::Key::F12, IDC_HELP, IfEnabled | Swallow},
             {ui::Key::Enter, ui::kFocusedButton, IfEnabled | Swallow}});
    MapCommand(IDC_HELP, ui::Notify::Clicked, [this] { OnHelp(); });
    MapCommand(IDC_BROWSE, ui::Notify::Clicked, [this] { OnBrowse(); });
    MapCommand(IDC_SELECT_ALL, ui::Notify::Clicked, [this] { OnSelectAll(); });
    MapCommand(IDC_BACKUP, ui::Notify::Clicked, [this] { OnBackupMode(); });
    MapCommand(IDC_RESTORE, ui::Notify::Clicked, [this] { OnRestoreMode(); });
    MapCommand(IDC_FOLDER, ui::Notify::Change, [this] { OnFolderChange(); });
    // The hidden default button takes Enter away from the fields; pressing it does nothing.
    MapCommand(IDC_DUMMY, ui::Notify::Clicked, [] {});
}

ui::CSpreadSheet& CBackupRestoreDlg::Grid() const {
    return *grid_;
}

// Starts in backup mode: the radio check matches mode_'s default of 0, so the grid is filled from
// the database before any folder is known.
bool CBackupRestoreDlg::OnInitDialog() {
    SetWindowText(text::StrPrintf("%02d:バックアップ／リストア", kScreen));
    CheckRadioButton(IDC_BACKUP, IDC_RESTORE, IDC_BACKUP);
    InitGrid();
    FillBackupGrid();
    return true;
}

// Row 0 holds captions and data rows start at 1. Columns kColTermId, kColTenant and kColKind carry
// the values OnOK reads back; they are hidden, so only the check box with its display ID and the
// name show.
void CBackupRestoreDlg::InitGrid() {
    ui::CSpreadSheet& grid = Grid();
    grid.SetColumnCount(5);
    grid.SetRowCount(0);
    grid.SetSelectMode(ui::CSpreadSheet::SelectMode::SingleRow);
    grid.SetSelectionColors(0xC56A31, 0xFFFFFF);
    grid.SetCellText(kColCheck, 0, "送信機ＩＤ");
    grid.SetCellText(kColName, 0, "名称");
    grid.SetColumnWidth(kColCheck, 16);
    grid.SetColumnWidth(kColName, 37.5);
    // With no row selected, the setters after each SelectColumn act on that column: the name
    // column is locked and the three data columns are hidden.
    grid.SelectRow(-1);
    grid.SelectColumn(kColName);
    grid.SetLocked(true);
    for (const int col : {kColTermId, kColTenant, kColKind}) {
        grid.SelectColumn(col);
        grid.SetColumnHidden(true);
    }
}

// rowCount_ mirrors the grid's row count, and OnSelectAll and OnOK loop on it, so both are reset
// together.
void CBackupRestoreDlg::ClearGrid() {
    Grid().SetRowCount(0);
    rowCount_ = 0;
}

// Takes rows by value so it can sort them in place; a termId compare gives the same order as the
// displayed "AB-…" captions, since the dash always sits at position 2.
void CBackupRestoreDlg::FillGrid(std::vector<Row> rows) {
    // In the order of the check-box column: the display IDs sort as the IDs do.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.termId < b.termId; });
    ui::CSpreadSheet& grid = Grid();
    grid.SetRowCount(static_cast<int>(rows.size()));
    rowCount_ = static_cast<int>(rows.size());
    grid.SelectColumn(kColCheck);
    // Grid row r shows rows[r - 1], because row 0 is the caption row; with 3 rows, r runs 1..3.
    for (int r = 1; r <= rowCount_; ++r) {
        const Row& row = rows[static_cast<std::size_t>(r - 1)];
        grid.SelectRow(r);
        // The check column is selected before the loop, so selecting row r targets exactly one
        // cell, which becomes a check box captioned with the display ID.
        grid.SetCellKind(ui::CellKind::CheckBox);
        grid.SetCheckCaption(DisplayId(row.termId));
        grid.SetCellText(kColName, r, row.name);
        grid.SetCellText(kColTermId, r, row.termId);
        grid.SetCellText(kColTenant, r, row.tenant);
        grid.SetCellText(kColKind, r, row.kind);
    }
    grid.SelectRow(-1);
}

void CBackupRestoreDlg::FillBackupGrid() {
    std::vector<Row> rows;
    try {
        for (sql::Recordset rs(*SystemConn, "SELECT TERM_ID, TERM_NAME FROM M_TERMINFO"); !rs.IsEOF();
             rs.MoveNext()) {
            // A NULL field reads as empty and both texts are trimmed; tenant and kind stay empty,
            // since a backup needs only the ID.
            rows.push_back({std::string(text::Trim(rs.Field(0).value_or(""))),
                            std::string(text::Trim(rs.Field(1).value_or(""))),
                            {},
                            {}});
        }
    } catch (const sql::Error&) {
        // The rows read before the error are still shown, as the partial vector goes on to
        // FillGrid.
        ui::MessageBox(this, kTermListError, "エラー", ui::mb::Ok | ui::mb::IconError);
    }
    FillGrid(std::move(rows));
}

void CBackupRestoreDlg::ListRestoreSets() {
    // With no folder, the grid stays as the callers cleared it, so restore mode shows nothing
    // until a folder is given.
    if (procs_.Folder().empty()) {
        return;
    }
    ClearGrid();
    std::vector<Row> rows;
    for (backup::RestoreSet& set : procs_.ListRestoreSets()) {
        rows.push_back(
            {std::move(set.termId), std::move(set.name), std::move(set.tenant), std::move(set.kind)});
    }
    FillGrid(std::move(rows));
}

void CBackupRestoreDlg::OnBackupMode() {
    mode_ = 0;
    ClearGrid();
    FillBackupGrid();
    SetDlgItemText(IDC_FOLDER_GROUP, "バックアップ先");
}

void CBackupRestoreDlg::OnRestoreMode() {
    mode_ = 1;
    ClearGrid();
    ListRestoreSets();
    SetDlgItemText(IDC_FOLDER_GROUP, "リストア参照先");
}

// Each change of the field's text updates procs_'s folder and, in restore mode, re-lists the sets,
// so the grid follows the typed path.
void CBackupRestoreDlg::OnFolderChange() {
    procs_.SetFolder(GetDlgItemText(IDC_FOLDER));
    if (mode_ == 1) {
        ClearGrid();
        ListRestoreSets();
    }
}

void CBackupRestoreDlg::OnBrowse() {
    // Blocks a second browser while one is open.
    if (browsing_) {
        return;
    }
    SetBusy(true);
    if (const auto chosen = ui::FolderBrowser::Browse(this, "フォルダの選択", procs_.Folder())) {
        procs_.SetFolder(*chosen);
        SetDlgItemText(IDC_FOLDER, *chosen);
    }
    SetBusy(false);
}

// Disables only OK, Select All and Cancel; with the IfEnabled key flags, F2 and Escape then do
// nothing while the browser is open.
void CBackupRestoreDlg::SetBusy(bool busy) {
    browsing_ = busy;
    for (const int id : {ui::IDOK, IDC_SELECT_ALL, ui::IDCANCEL}) {
        EnableDlgItem(id, !busy);
    }
}

void CBackupRestoreDlg::OnSelectAll() {
    // The button's caption holds the toggle state. "全選択" ticks every row and switches the caption
    // to "全解除"; the next click unticks them.
    const bool tick = GetDlgItemText(IDC_SELECT_ALL) == kSelectAll;
    for (int r = 1; r <= rowCount_; ++r) {
        // Check cells hold the text "1" or "0", which OnOK compares against.
        Grid().SetCellText(kColCheck, r, tick ? "1" : "0");
    }
    SetDlgItemText(IDC_SELECT_ALL, tick ? kUnselectAll : kSelectAll);
}

void CBackupRestoreDlg::OnHelp() {
    OpenHelpPage(this, kScreen);
}

// Disables the radios, folder, grid and buttons too, so neither mode_ nor the ticks can change
// while OnOK walks the rows.
void CBackupRestoreDlg::EnableRunControls(bool enable) {
    for (const int id : {IDC_BACKUP, IDC_RESTORE, IDC_FOLDER, IDC_BROWSE, IDC_GRID, IDC_SELECT_ALL, IDC_HELP,
                         static_cast<int>(ui::IDCANCEL), static_cast<int>(ui::IDOK)}) {
        EnableDlgItem(id, enable);
    }
}

void CBackupRestoreDlg::OnOK() {
    const std::string folder = GetDlgItemText(IDC_FOLDER);
    // procs_ takes the field's text even when it is empty, before that case is refused below.
    procs_.SetFolder(folder);
    if (folder.empty()) {
        ui::MessageBox(this, "ディレクトリが指定されていません", "ﾊﾞｯｸｱｯﾌﾟ / ﾘｽﾄｱ",
                       ui::mb::Ok | ui::mb::IconInformation);
        return;
    }
    std::error_code ec;
    // The error_code overload makes an unreadable path count as missing instead of throwing.
    if (!std::filesystem::exists(folder, ec)) {
        ui::MessageBox(this, "指定ディレクトリがありません", "ﾊﾞｯｸｱｯﾌﾟ / ﾘｽﾄｱ",
                       ui::mb::Ok | ui::mb::IconInformation);
        return;
    }
    bool anyTicked = false;
    // Stops at the first ticked row.
    for (int r = 1; r <= rowCount_ && !anyTicked; ++r) {
        anyTicked = Grid().GetCellText(kColCheck, r) == "1";
    }
    if (!anyTicked) {
        ui::MessageBox(this, "バックアップ／リストアを行うＩＤが選択されていません", "ﾊﾞｯｸｱｯﾌﾟ/ﾘｽﾄｱ",
                       ui::mb::Ok | ui::mb::IconInformation);
        return;
    }
    // Only a restore asks for confirmation; any answer but Yes cancels with nothing changed.
    if (mode_ == 1 && ui::MessageBox(this, "リストア処理を行いますか？", "リストア",
                                     ui::mb::YesNo | ui::mb::IconInformation) != ui::IDYES) {
        return;
    }
    EnableRunControls(false);
    bool failed = false;
    {
        // The wait cursor is scoped to the loop, so it is gone before the result box appears.
        const ui::WaitCursor wait;
        for (int r = 1; r <= rowCount_; ++r) {
            if (Grid().GetCellText(kColCheck, r) == "1") {
                const std::string termId = Grid().GetCellText(kColTermId, r);
                if (mode_ == 0) {
                    // Backup carries on past a failing terminal. failed sits on the right of || so
                    // every BackupTerminal call still runs, and any nonzero result marks the run
                    // as failed.
                    failed = procs_.BackupTerminal(termId) != 0 || failed;
                } else {
                    // The kind comes back from the hidden text column as a number through AtoI.
                    const int kind = text::AtoI(Grid().GetCellText(kColKind, r));
                    // A negative result ends the whole restore at that row; the ticked rows after
                    // it are not attempted.
                    if (procs_.RestoreTerminal(termId, Grid().GetCellText(kColName, r),
                                               Grid().GetCellText(kColTenant, r), kind) < 0) {
                        failed = true;
                        break;
                    }
                }
            }
            // Messages are handled after every row, ticked or not.
            ui::App::PumpWaitingMessages();
        }
    }
    if (mode_ == 0) {
        ui::MessageBox(this,
                       failed ? "バックアップ処理でエラーが発生しました。" : "バックアップが終了しました。",
                       "バックアップ", ui::mb::Ok | ui::mb::IconInformation);
    } else if (failed) {
        std::string text = "リストア処理でエラーが発生しました。";
        // The reasons of a refused set are in the folder's error file; where it could not take them, the box
        // names the first one itself.
        const backup::RestoreErrorLog& errors = procs_.ErrorLog();
        // LinesLost puts the first error line and the unwritable path into the box; Started points
        // to the file; with neither, only the general message shows.
        if (errors.LinesLost()) {
            text += "\n" + errors.FirstLine() + "\n（" + errors.Path() + " に書き込めませんでした）";
        } else if (errors.Started()) {
            text += "\n内容は " + errors.Path() + " を参照してください。";
        }
        ui::MessageBox(this, text, "リストア", ui::mb::Ok | ui::mb::IconError);
    } else {
        ui::MessageBox(this, "リストアが終了しました。", "リストア", ui::mb::Ok | ui::mb::IconInformation);
    }
    // The controls come back only after the result box is closed.
    EnableRunControls(true);
}
