/*
 * Shows a check-box matrix of which guard destinations each area-type guard destination shares,
 * built from GuardDestCache, and writes the checks back into each row's KYOYU_ERIA flags. Load
 * makes one column per cached destination and one row per entry whose KEIBISAKI_KBN is 1.
 * columnNumbers_ keeps each column's destination number, and rowEntries_ keeps each row's cache
 * index. Save maps every cell back to a record and flag slot through these two vectors, so they
 * must stay as Load left them. Grid edits mark the page modified, and the cache is updated only
 * after every write has succeeded.
 */
#include "editor/CSharedAreaPage.h"

#include <algorithm>

#include "core/AppState.h"
#include "core/ControlIds.h"
#include "core/TimeStamp.h"
#include "db/TermList.h"
#include "db/tables/GuardDestCache.h"
#include "editor/EditorMessages.h"
#include "editor/GridLook.h"
#include "editor/GridPage.h"
#include "editor/PageWrite.h"
#include "platform/text/Text.h"
#include "platform/ui/MessageBox.h"
#include "print/PrintRequest.h"

namespace {

constexpr int kHelpNumber = 16;
constexpr int kItemSharedArea = 2;
constexpr const char* kWriteFailed = "警備先情報の更新に失敗しました。";
constexpr int kRows = 64;

ui::DialogTemplate SharedAreaTemplate() {
    using ui::ControlKind;
    namespace st = ui::style;
    ui::DialogTemplate t;
    t.id = 170;
    t.cx = 418;
    t.cy = 412;
    t.font = ui::FontDesc{"ＭＳ ゴシック", 10};
    t.style = ui::dialog_style::Child;
    t.controls = {
        {-1, ControlKind::Label, "物件ＩＤ", 6, 7, 40, 12, st::CenterV},
        {ids::IDC_TERM_ID, ControlKind::Label, "", 48, 5, 70, 14, st::Sunken | st::CenterV},
        {-1, ControlKind::Label, "物件名称", 126, 7, 40, 12, st::CenterV},
        {ids::IDC_TERM_NAME, ControlKind::Label, "", 168, 5, 244, 14, st::Sunken | st::CenterV},
        {CSharedAreaPage::IDC_GRID, ControlKind::Grid, "", 4, 26, 410, 350, 0},
    };
    editor::AddFootKeyButtons(t);
    return t;
}

}  // namespace

CSharedAreaPage::CSharedAreaPage() : CEditorPage(SharedAreaTemplate(), kHelpNumber, PrintKind::SharedAreas) {
    using namespace ui::key_flag;
    // F2 and F9 act only while their buttons are enabled, so a view-only page, whose save button
    // is disabled, cannot save by key.
    SetKeys({{ui::Key::F2, ids::IDC_SAVE, IfEnabled | Swallow | FocusButton},
             {ui::Key::F9, ids::IDC_PRINT, IfEnabled | Swallow | FocusButton},
             {ui::Key::F12, ids::IDC_HELP, Swallow | FocusButton},
             {ui::Key::Escape, ui::IDCANCEL, Swallow},
             {ui::Key::Enter, ui::kFocusedButton}});
    // Both typed changes and check-box clicks mark the page modified.
    MapGridEvent(IDC_GRID, ui::GridEvent::CellChanged, [this](ui::GridEventArgs&) { Changed(); });
    MapGridEvent(IDC_GRID, ui::GridEvent::ButtonClicked, [this](ui::GridEventArgs&) { Changed(); });
}

bool CSharedAreaPage::OnInitDialog() {
    ShowTerminalHeader();
    if (IsViewOnly())
        EnableDlgItem(ids::IDC_SAVE, false);
    Load();
    // The page starts unmodified once the grid holds the stored values.
    SetModified(false);
    return false;
}

void CSharedAreaPage::Load() {
    const ui::FillGuard fill(*this);
    ui::CSpreadSheet& grid = *grid_;
    editor::StandardGridLook(grid);
    // The count is kept between 0 and the cache size, so a GuardCount larger than the cache never
    // indexes past it.
    const int count = std::clamp(GuardCount, 0, static_cast<int>(GuardDestCache.size()));
    // 64 rows are a working size until the area rows are known; the count is trimmed to those rows
    // further down.
    grid.SetRowCount(kRows);
    grid.SetColumnCount(count + 1);
    grid.SelectColumn(0);
    grid.SelectRow(-1);
    // Column 0 is hidden; column 1 holds the area names and destination columns start at 2.
    grid.SetColumnHidden(true);
    grid.SetColumnWidth(1, 37.5);  // a name of 40 bytes shows whole
    grid.SetCellText(1, 0, "共用エリア");
    columnNumbers_.clear();
    rowEntries_.clear();
    for (int i = 0; i < count; ++i) {
        const KEIBISAKI_REC& g = GuardDestCache[static_cast<std::size_t>(i)];
        grid.SetCellText(i + 2, 0, g.KEIBISAKI_NAME);
        grid.SetColumnWidthForHeading(i + 2, 16.0);
        // A column's flag slot in KYOYU_ERIA is its destination number minus 1.
        columnNumbers_.push_back(text::AtoI(g.KEIBISAKI_NO));
    }
    for (int i = 0; i < count; ++i) {
        const KEIBISAKI_REC& area = GuardDestCache[static_cast<std::size_t>(i)];
        if (area.KEIBISAKI_KBN != 1)
            continue;
        rowEntries_.push_back(i);
        // Data rows are numbered from 1, because row 0 holds the headings.
        const int row = static_cast<int>(rowEntries_.size());
        grid.SetCellText(1, row, area.KEIBISAKI_NAME);
        for (int c = 0; c < count; ++c) {
            grid.SelectColumn(c + 2);
            grid.SelectRow(row);
            grid.SetCellKind(ui::CellKind::CheckBox);
            const int n = columnNumbers_[static_cast<std::size_t>(c)];
            // A destination number of 3 reads KYOYU_ERIA[2]; a number of 0 or one beyond the
            // array's size shows unchecked.
            const bool set = n >= 1 && n <= static_cast<int>(area.KYOYU_ERIA.size()) &&
                             area.KYOYU_ERIA[static_cast<std::size_t>(n - 1)] == 1;
            grid.SetCellText(c + 2, row, set ? "1" : "0");
        }
    }
    grid.SetRowCount(static_cast<int>(rowEntries_.size()));
    // View-only locks the whole grid; otherwise only the name column is locked, leaving the check
    // boxes editable.
    if (IsViewOnly()) {
        editor::LockWholeGrid(grid);
        return;
    }
    grid.SelectColumn(1);
    grid.SelectRow(-1);
    grid.SetLocked(true);
}

int CSharedAreaPage::Save(int saveMode) {
    // When nothing is modified, the page returns 1 without writing this log entry.
    log_ = OpeLogEntry{CurrentTerminal.TERM_ID, OpeTerminalRegistration, "共有部更新", OpeResultOk,
                       CurrentUser.USER_NAME};
    if (!IsModified())
        return 1;
    ui::CSpreadSheet& grid = *grid_;
    grid.SetEditing(false);
    // A row may not check its own column, found where a column's number equals the row's own
    // KEIBISAKI_NO; such a check stops the save before any question or write.
    for (std::size_t r = 0; r < rowEntries_.size(); ++r) {
        const int own = text::AtoI(GuardDestCache[static_cast<std::size_t>(rowEntries_[r])].KEIBISAKI_NO);
        for (std::size_t c = 0; c < columnNumbers_.size(); ++c)
            if (columnNumbers_[c] == own &&
                grid.GetCellText(static_cast<int>(c) + 2, static_cast<int>(r) + 1) == "1") {
                ui::MessageBox(this, "自エリアは指定できません。", "更新", ui::mb::Ok | ui::mb::IconError);
                return 0;
            }
    }
    // Only a save by key asks first; a save on close writes without asking.
    if (saveMode == kSaveByKey && ui::MessageBox(this, "更新します。よろしいですか？", "更新",
                                                 ui::mb::YesNo | ui::mb::IconQuestion) != ui::IDYES)
        return 0;
    const std::string stamp = FormatNowCompact();
    std::vector<KEIBISAKI_REC> written;
    // Every shared area and the item stamp, or none: a failure takes back the rows written before it.
    const char* failure = editor::WriteWithItemStamp(
        kItemSharedArea, stamp,
        [&]() -> const char* {
            // written is cleared first so it holds only the rows of this pass.
            written.clear();
            for (std::size_t r = 0; r < rowEntries_.size(); ++r) {
                // Each row is written from a copy, so the cache keeps its old values if any write
                // fails.
                KEIBISAKI_REC copy = GuardDestCache[static_cast<std::size_t>(rowEntries_[r])];
                for (std::size_t c = 0; c < columnNumbers_.size(); ++c) {
                    const int n = columnNumbers_[c];
                    // A number outside the flag array leaves that slot as it was.
                    if (n >= 1 && n <= static_cast<int>(copy.KYOYU_ERIA.size()))
                        copy.KYOYU_ERIA[static_cast<std::size_t>(n - 1)] =
                            grid.GetCellText(static_cast<int>(c) + 2, static_cast<int>(r) + 1) == "1" ? 1 : 0;
                }
                copy.UPDATE = stamp;
                if (CKeibisakiTable().WriteRecord(&copy) != 1)
                    return kWriteFailed;
                written.push_back(copy);
            }
            return nullptr;
        },
        kWriteFailed);
    if (failure != nullptr) {
        ui::MessageBox(this, failure, "更新", ui::mb::Ok | ui::mb::IconError);
        log_.Result = OpeResultNg;
        WriteOperationLog(&log_);
        return 0;
    }
    // written[r] belongs to rowEntries_[r], since rows are written in that order and all of them
    // succeeded.
    for (std::size_t r = 0; r < written.size(); ++r)
        GuardDestCache[static_cast<std::size_t>(rowEntries_[r])] = written[r];
    WriteOperationLog(&log_);
    SetModified(false);
    return 1;
}

void CSharedAreaPage::OnSave() {
    // An unmodified page skips Save entirely.
    if (IsModified())
        Save(kSaveByKey);
}

bool CSharedAreaPage::SaveForClose() {
    // Closing counts as saved only on a return of 1, which includes the unmodified case; a
    // self-area check or a failed write returns false.
    return Save(kSaveOnClose) == 1;
}
