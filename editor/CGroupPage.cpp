/*
 * Edits the current terminal's tenant master groups and patrol groups on two tabs, each with a
 * group list grid beside a grid of guard destinations to tick. Each Kind holds the rows as last
 * read or written (loaded), the operator's working copy (edited) and a modified flag. destNumbers_
 * is read from GuardDestCache, and its position k is destination row k + 1 in both tick grids.
 * Ticking a destination changes the active group's member slots and that row's member columns, and
 * moving to another row re-ticks from that group's slots. A save validates both kinds, writes
 * every group number of both in one transaction, and then restores the operator's slot order in
 * the edited copies.
 */
#include "editor/CGroupPage.h"

#include <algorithm>

#include "core/AppState.h"
#include "core/ControlIds.h"
#include "db/CTermInfoTable.h"
#include "db/TermList.h"
#include "db/tables/CGroupTable.h"
#include "db/tables/GuardDestCache.h"
#include "editor/GridLook.h"
#include "editor/GridPage.h"
#include "platform/text/Text.h"
#include "platform/ui/FillGuard.h"
#include "platform/ui/MessageBox.h"
#include "print/PrintByKind.h"

namespace {

using P = CGroupPage;
constexpr int kHelpNumber = 27;
constexpr int kItemGroups = 13;
constexpr int kNameColumn = 1;
constexpr int kFirstMemberColumn = 2;
// This is the name stored for a group left blank: GRP_NAME_LEN underscores. FillGroupGrids strips
// the "_" characters, so such a group shows an empty name.
const std::string kNoName(GRP_REC::GRP_NAME_LEN, '_');

ui::DialogTemplate GroupTemplate() {
    using ui::ControlKind;
    ui::DialogTemplate t = editor::GridPageTemplate(200);
    t.cx = 422;
    t.controls.push_back({-1, ControlKind::GroupBox, "", 4, 32, 413, 332, 0});
    t.controls.push_back({P::IDC_TAB, ControlKind::Tab, "", 12, 44, 397, 294, 0});
    t.controls.push_back({P::IDC_TENANT_LIST, ControlKind::Grid, "", 18, 72, 183, 257, 0});
    t.controls.push_back({P::IDC_TENANT_DESTS, ControlKind::Grid, "", 210, 72, 187, 257, 0});
    t.controls.push_back({P::IDC_PATROL_LIST, ControlKind::Grid, "", 18, 72, 183, 257, 0});
    t.controls.push_back({P::IDC_PATROL_DESTS, ControlKind::Grid, "", 210, 72, 187, 257, 0});
    t.controls.push_back({P::IDC_DELETE, ControlKind::Button, "F4：削除", 166, 370, 70, 18, 0});
    return t;
}

// The guard destinations the lists offer: GuardDestCache up to its first empty entry.
int GuardCountInCache() {
    // Counting stops at the first entry with an empty TERM_ID, even when filled entries follow it.
    int n = 0;
    while (n < static_cast<int>(GuardDestCache.size()) &&
           !GuardDestCache[static_cast<std::size_t>(n)].TERM_ID.empty())
        ++n;
    return n;
}

// Grid rows count from 1 below header row 0, so row 1 is index 0. Every use in this file follows a
// check or loop that keeps the row at 1 or more.
std::size_t At(int oneBased) {
    return static_cast<std::size_t>(oneBased - 1);
}

}  // namespace

// The kinds are listed in kTenant, kPatrol order, each with its group count, table selector,
// messages, two bound grids and empty copies.
CGroupPage::CGroupPage()
    : CEditorPage(GroupTemplate(), kHelpNumber, PrintKind::TenantGroups),
      kinds_{{{static_cast<int>(CGroupTable::kMaxTenantoGroups),
               CGroupTable::kTenanto,
               "テナントマスタテーブルの読込みでエラーが発生しました",
               "テナントマスタテーブルの書込みでエラーが発生しました",
               {*this, IDC_TENANT_LIST},
               {*this, IDC_TENANT_DESTS},
               {},
               {}},
              {static_cast<int>(CGroupTable::kMaxJyunkaiGroups),
               CGroupTable::kJyunkai,
               "巡回グループデータテーブルの読込みでエラーが発生しました",
               "巡回グループデータテーブルの書込みでエラーが発生しました",
               {*this, IDC_PATROL_LIST},
               {*this, IDC_PATROL_DESTS},
               {},
               {}}}} {
    using namespace ui::key_flag;
    ui::KeyTable keys = Keys();
    keys.push_back({ui::Key::F4, IDC_DELETE, IfEnabled | Swallow});
    SetKeys(keys);
    HoldRightButton({IDC_TENANT_LIST, IDC_PATROL_LIST}, false);
    MapCommand(IDC_DELETE, ui::Notify::Clicked, [this] { OnDelete(); });
    // The handler ignores a selection of -1 and a reselection of the tab already shown.
    MapCommand(IDC_TAB, ui::Notify::SelChange, [this] {
        const int selected = tab_->GetCurSel();
        if (selected != currentTab_ && selected >= 0)
            ShowTab(selected);
    });
    for (const int tab : {kTenant, kPatrol}) {
        const Kind& kind = KindOf(tab);
        MapGridEvent(kind.list.Id(), ui::GridEvent::LeavingCell, [this, tab](ui::GridEventArgs& e) {
            // Members are re-ticked only on a move to another data row; -1 and the header row 0
            // are skipped.
            if (e.newRow != -1 && e.newRow != e.row && e.newRow >= 1)
                ShowGroupMembers(tab, e.newRow);
        });
        MapGridEvent(kind.list.Id(), ui::GridEvent::CellChanged,
                     [this, tab](ui::GridEventArgs&) { KindOf(tab).modified = true; });
        // Typing counts as a change only in the name column; the member columns are locked and
        // change only through the ticks.
        MapGridEvent(kind.list.Id(), ui::GridEvent::EditTextChanged, [this, tab](ui::GridEventArgs& e) {
            if (e.col == kNameColumn)
                KindOf(tab).modified = true;
        });
        // e.down is taken as the box's new state.
        MapGridEvent(kind.dests.Id(), ui::GridEvent::ButtonClicked,
                     [this, tab](ui::GridEventArgs& e) { OnDestinationClicked(tab, e.row, e.down); });
    }
}

bool CGroupPage::OnInitDialog() {
    const ui::FillGuard fill(*this);
    ShowTerminalHeader();
    tab_->InsertItem(0, "テナントマスタグループ");
    tab_->InsertItem(1, "巡回グループ");
    for (Kind& kind : kinds_) {
        // Each kind gets one default entry per group up front, so ShowTab's ShowGroupMembers call
        // finds valid rows before LoadGroups runs.
        kind.loaded.assign(static_cast<std::size_t>(kind.groups), GroupEntry{});
        kind.edited = kind.loaded;
    }
    // The order matters here. destNumbers_ must exist before SetupGrids sizes the tick grids from
    // it, and loaded must be read before FillGroupGrids copies it to edited.
    ReadDestinationNumbers();
    SetupGrids();
    ShowTab(kTenant);
    LoadGroups();
    FillGroupGrids();
    // The flags are cleared only after filling, so the page starts unmodified whatever the cell
    // writes raised.
    for (Kind& kind : kinds_)
        kind.modified = false;
    errorRow_ = 0;
    if (IsViewOnly()) {
        EnableDlgItem(ids::IDC_SAVE, false);
        EnableDlgItem(IDC_DELETE, false);
    }
    return false;
}

void CGroupPage::OnShowWindow(bool show) {
    if (!show)
        return;
    const ui::FillGuard fill(*this);
    SetDlgItemText(ids::IDC_TERM_NAME, CurrentTermName);
    // Destinations added or removed on other pages appear here.
    ReadDestinationNumbers();
    RefreshDestinationLists();
    // FillGroupGrids refills from loaded and copies loaded over edited, so the lists and ticks
    // show the stored groups.
    FillGroupGrids();
    KindOf(kTenant).list->SetActiveCell(1, 1);
    ShowTab(kTenant);
}

void CGroupPage::ReadDestinationNumbers() {
    destNumbers_.clear();
    // Position k matches GuardDestCache entry k, and that entry appears in tick row k + 1.
    for (int k = 0; k < GuardCountInCache(); ++k)
        destNumbers_.push_back(text::AtoI(GuardDestCache[static_cast<std::size_t>(k)].KEIBISAKI_NO));
}

void CGroupPage::SetupList(Kind& kind, double numberWidth) {
    ui::CSpreadSheet& grid = *kind.list;
    editor::StandardGridLook(grid);
    grid.SetFocusMark(true);
    grid.SetColumnCount(1 + kMembers);
    grid.SetRowCount(kind.groups);
    grid.SetColumnWidth(0, numberWidth);
    grid.SetColumnWidth(kNameColumn, 19.0);
    grid.SetCellText(0, 0, "No");
    grid.SetCellText(kNameColumn, 0, "グループ名称");
    for (int s = 0; s < kMembers; ++s) {
        grid.SetColumnWidth(kFirstMemberColumn + s, 3.0);
        // Member slot s goes in column s + 2 with a two-digit header: s = 0 is column 2 titled
        // "01", and s = 7 is column 9 titled "08".
        grid.SetCellText(kFirstMemberColumn + s, 0, text::StrPrintf("%02d", s + 1));
        grid.SelectColumn(kFirstMemberColumn + s);
        grid.SelectRow(-1);
        // Locked member columns keep the ticks as the only way to change members.
        grid.SetLocked(true);
    }
    for (int r = 1; r <= kind.groups; ++r)
        grid.SetCellText(0, r, text::StrPrintf("%02d", r));
    grid.SelectColumn(kNameColumn);
    grid.SelectRow(-1);
    // The name column takes at most GRP_NAME_LEN characters, the width WriteGroups stores.
    grid.SetMaxTextLength(static_cast<int>(GRP_REC::GRP_NAME_LEN));
    grid.SetCharClass(6);
    ui::CSpreadSheet& dests = *kind.dests;
    editor::StandardGridLook(dests);
    dests.SetColumnCount(1);
    dests.SetColumnWidth(0, 3.0);
    dests.SetColumnWidth(1, 41.0);  // a check box and a name of 40 bytes
    dests.SetCellText(0, 0, "No");
    dests.SetCellText(1, 0, "警備先名称");
}

void CGroupPage::SetupGrids() {
    SetupList(KindOf(kTenant), 3.0);
    SetupList(KindOf(kPatrol), 5.0);
    RefreshDestinationLists();
    if (IsViewOnly())
        for (Kind& kind : kinds_) {
            editor::LockWholeGrid(*kind.list);
            editor::LockWholeGrid(*kind.dests);
        }
}

void CGroupPage::RefreshDestinationLists() {
    const ui::FillGuard fill(*this);
    for (Kind& kind : kinds_) {
        ui::CSpreadSheet& dests = *kind.dests;
        // Row counts follow destNumbers_, so ReadDestinationNumbers must run first for a grown or
        // shrunk cache to show.
        dests.SetRowCount(static_cast<int>(destNumbers_.size()));
        dests.SelectColumn(1);
        dests.SelectRow(-1);
        dests.SetCellKind(ui::CellKind::CheckBox);
        if (IsViewOnly())
            dests.SetLocked(true);
        for (int k = 1; k <= static_cast<int>(destNumbers_.size()); ++k) {
            // Tick row k shows GuardDestCache[k - 1], the same entry destNumbers_[k - 1] came
            // from.
            const KEIBISAKI_REC& guard = GuardDestCache[At(k)];
            dests.SetCellText(0, k, guard.KEIBISAKI_NO);
            dests.SelectRow(k);
            dests.SetCheckCaption(guard.KEIBISAKI_NAME);
        }
    }
}

void CGroupPage::LoadGroups() {
    for (Kind& kind : kinds_) {
        kind.loaded.assign(static_cast<std::size_t>(kind.groups), GroupEntry{});
        // Groups go by their number: a missing row must not move the groups after it.
        std::array<GRP_REC, 255> rows{};
        // The first row carries the terminal id into ReadAllRecords.
        rows[0].TERM_ID = CurrentTerminal.TERM_ID;
        // After a failed read, that kind keeps its default entries: every group shows blank with
        // no members.
        if (CGroupTable().ReadAllRecords(kind.selector, rows) != 1) {
            editor::ErrorBox(this, kind.readError);
            continue;
        }
        for (const GRP_REC& rec : rows) {
            // Rows with no terminal id, or whose GRP_NO lies outside 1 to groups (for example 0),
            // are skipped.
            if (rec.TERM_ID.empty() || rec.GRP_NO < 1 || rec.GRP_NO > kind.groups)
                continue;
            GroupEntry& group = kind.loaded[rec.GRP_NO - 1u];
            group.name = rec.GRP_NAME;
            // Members packed to the front, so that slot s is the list's column s + 2.
            int slot = 0;
            // Entries that read as 0 or less are dropped, so GRP_ERIA "00","05","00","12" gives
            // members {5,12,0,…}.
            for (const std::string& member : rec.GRP_ERIA)
                if (const int number = text::AtoI(member); number > 0)
                    group.members[static_cast<std::size_t>(slot++)] = number;
        }
    }
}

void CGroupPage::FillGroupGrids() {
    const ui::FillGuard fill(*this);
    for (Kind& kind : kinds_) {
        for (int r = 1; r <= kind.groups; ++r) {
            const GroupEntry& group = kind.loaded[At(r)];
            kind.list->SetCellText(kNameColumn, r, editor::Without(group.name, '_'));
            // Nonzero members fill consecutive columns from 2 and the rest are cleared; members
            // {5,12,0,…} show "05" and "12" in columns 2 and 3, with columns 4 to 9 empty.
            int col = kFirstMemberColumn;
            for (const int member : group.members)
                if (member != 0)
                    kind.list->SetCellText(col++, r, text::StrPrintf("%02d", member));
            while (col < kFirstMemberColumn + kMembers)
                kind.list->SetCellText(col++, r, "");
        }
        kind.edited = kind.loaded;
    }
    // An active row of 0 is treated as row 1.
    ShowGroupMembers(currentTab_, std::max(1, KindOf(currentTab_).list->GetActiveRow()));
}

void CGroupPage::ShowTab(int tab) {
    for (Kind& kind : kinds_) {
        kind.list->ShowWindow(false);
        kind.dests->ShowWindow(false);
    }
    {
        const ui::FillGuard fill(*this);
        tab_->SetCurSel(tab);
    }
    currentTab_ = tab;
    // Any tab other than the two leaves both pairs of grids hidden.
    if (tab != kTenant && tab != kPatrol)
        return;
    Kind& kind = KindOf(tab);
    kind.list->ShowWindow(true);
    kind.dests->ShowWindow(true);
    kind.list->SetFocus();
    ShowGroupMembers(tab, std::max(1, kind.list->GetActiveRow()));
}

void CGroupPage::ShowGroupMembers(int tab, int row) {
    Kind& kind = KindOf(tab);
    // Rows outside 1 to the group count are ignored.
    if (row < 1 || row > static_cast<int>(kind.edited.size()))
        return;
    const ui::FillGuard fill(*this);
    // The tick column is reset to "0" before this group's members are ticked.
    kind.dests->SetCellText(1, -1, "0");
    for (const int member : kind.edited[At(row)].members) {
        if (member == 0)
            continue;
        // A member missing from destNumbers_ stays in its slot but has no box to tick.
        const auto found = std::find(destNumbers_.begin(), destNumbers_.end(), member);
        if (found != destNumbers_.end())
            kind.dests->SetCellText(1, static_cast<int>(found - destNumbers_.begin()) + 1, "1");
    }
}

void CGroupPage::OnDestinationClicked(int tab, int row, bool checked) {
    Kind& kind = KindOf(tab);
    // Clicks below the last destination are ignored.
    if (row < 1 || row > static_cast<int>(destNumbers_.size()))
        return;
    if (checked) {
        // The count includes the box just clicked. With eight members ticked, a ninth gives 9 >
        // kMembers and the box is reset. SetMembership then finds no empty slot and leaves the
        // group unchanged.
        int ticked = 0;
        for (int k = 1; k <= static_cast<int>(destNumbers_.size()); ++k)
            ticked += kind.dests->GetCellText(1, k) == "1" ? 1 : 0;
        if (ticked > kMembers) {
            // A group holds eight members: the ninth box goes back unticked.
            const ui::FillGuard fill(*this);
            kind.dests->SetCellText(1, row, "0");
        }
    }
    SetMembership(tab, row, checked);
    kind.modified = true;
}

// Ticking fills the active group's first empty slot, and unticking empties the slot holding that
// number, which can leave a gap. For example, unticking 5 in {3,5,7} gives {3,0,7}, and a later
// tick of 9 gives {3,9,7}. The list cell in the slot's column changes with it.
void CGroupPage::SetMembership(int tab, int destRow, bool checked) {
    Kind& kind = KindOf(tab);
    const int g = kind.list->GetActiveRow();
    if (g < 1 || g > kind.groups)
        return;
    const KEIBISAKI_REC& guard = GuardDestCache[At(destRow)];
    const int number = text::AtoI(guard.KEIBISAKI_NO);
    auto& members = kind.edited[At(g)].members;
    const auto slot = std::find(members.begin(), members.end(), checked ? 0 : number);
    // With no matching slot, as when ticking into a full group or unticking a number it lacks,
    // nothing changes.
    if (slot == members.end())
        return;
    *slot = checked ? number : 0;
    const ui::FillGuard fill(*this);
    kind.list->SetCellText(kFirstMemberColumn + static_cast<int>(slot - members.begin()), g,
                           checked ? guard.KEIBISAKI_NO : "");
}

void CGroupPage::OnDelete() {
    // No is the default button; only Yes goes on to clear the group.
    if (ui::MessageBox(this, "選択しているグループを削除します。よろしいですか？", "グループ削除",
                       ui::mb::YesNo | ui::mb::IconQuestion | ui::mb::DefaultButton2) != ui::IDYES)
        return;
    Kind& kind = KindOf(currentTab_);
    const int g = kind.list->GetActiveRow();
    if (g < 1 || g > kind.groups)
        return;
    {
        const ui::FillGuard fill(*this);
        // Clears the name and all eight member columns of the active row.
        for (int col = kNameColumn; col < kFirstMemberColumn + kMembers; ++col)
            kind.list->SetCellText(col, g, "");
    }
    // The emptied entry's blank name becomes kNoName when ValidateGroups runs at save.
    kind.edited[At(g)] = GroupEntry{};
    ShowGroupMembers(currentTab_, g);
    kind.modified = true;
}

// Checks tenant groups and then patrol groups, stopping at the first refusal. errorTab_ and
// errorRow_ name that group for GoToRejectedGroup.
bool CGroupPage::ValidateGroups() {
    errorTab_ = 0;
    errorRow_ = 0;
    for (const int tab : {kTenant, kPatrol}) {
        Kind& kind = KindOf(tab);
        kind.list->SetEditing(false);
        for (int r = 1; r <= kind.groups; ++r) {
            GroupEntry& group = kind.edited[At(r)];
            const std::string name = kind.list->GetCellText(kNameColumn, r);
            // Names are taken from the grid, not from group.name.
            group.name = name.empty() ? kNoName : name;
            std::vector<int> members;
            for (const int m : group.members)
                if (m > 0)
                    members.push_back(m);
            // A group with members needs a name; a group with no members and no name is stored as
            // kNoName.
            if (!members.empty() && name.empty()) {
                editor::ErrorBox(this, "グループ名称を入力して下さい", "更新");
                errorTab_ = tab;
                errorRow_ = r;
                return false;
            }
            // Members are packed to the front in ascending order, so {12,0,5} becomes {5,12,0,…}.
            std::stable_sort(members.begin(), members.end());
            group.members.fill(0);
            std::copy(members.begin(), members.end(), group.members.begin());
        }
    }
    // A guard destination belongs to one patrol group at most; tenant groups may share.
    const std::vector<GroupEntry>& patrols = KindOf(kPatrol).edited;
    // Packing makes the first 0 the end of a group. Each number of group g is looked for in every
    // other patrol group up to that group's first 0. If 7 is in patrol groups 2 and 5, the scan of
    // group 2 finds it in group 5 and reports row 2.
    for (std::size_t g = 0; g < patrols.size(); ++g) {
        for (const int m : patrols[g].members) {
            if (m == 0)
                break;
            for (std::size_t h = 0; h < patrols.size(); ++h) {
                if (h == g)
                    continue;
                const auto& other = patrols[h].members;
                if (std::find(other.begin(), std::find(other.begin(), other.end(), 0), m) !=
                    std::find(other.begin(), other.end(), 0)) {
                    editor::ErrorBox(this, "警備先が重複しています", "更新");
                    errorTab_ = kPatrol;
                    errorRow_ = static_cast<int>(g) + 1;
                    return false;
                }
            }
        }
    }
    return true;
}

void CGroupPage::GoToRejectedGroup() {
    if (errorRow_ < 1)
        return;
    Kind& kind = KindOf(errorTab_);
    // A tenant row past 25 moves the top row to errorRow_ - 25, so row 40 puts row 15 at the top.
    if (errorTab_ == kTenant && errorRow_ > 25)
        kind.list->SetTopRow(errorRow_ - 25);
    ShowTab(errorTab_);
    kind.list->SetFocus();
    kind.list->SetActiveCell(kNameColumn, errorRow_);
    ShowGroupMembers(errorTab_, errorRow_);
}

bool CGroupPage::WriteGroups() {
    // Each kind's stored rows are re-read inside the transaction, so their other fields are
    // written back unchanged. A group number with no row gets a record from InitRecord keyed by
    // terminal and number. Every number from 1 to groups is written, empty groups included. The
    // first error message returned stops the writes, and nullptr means all were written.
    return editor::WriteInOneTransaction(this, KindOf(kTenant).writeError, [&]() -> const char* {
        const CGroupTable table;
        for (const Kind& kind : kinds_) {
            // The rows as stored now: the page changes only the name and the members of each.
            std::array<GRP_REC, 255> rows{};
            rows[0].TERM_ID = CurrentTerminal.TERM_ID;
            if (table.ReadAllRecords(kind.selector, rows) != 1)
                return kind.writeError;
            for (int n = 1; n <= kind.groups; ++n) {
                const auto stored = std::find_if(rows.begin(), rows.end(), [&](const GRP_REC& r) {
                    return r.GRP_NO == n && !r.TERM_ID.empty();
                });
                GRP_REC rec;
                if (stored != rows.end()) {
                    rec = *stored;
                } else {
                    table.InitRecord(&rec);
                    rec.TERM_ID = CurrentTerminal.TERM_ID;
                    rec.GRP_NO = static_cast<std::uint8_t>(n);
                }
                const GroupEntry& group = kind.edited[At(n)];
                rec.GRP_NAME = group.name;
                for (std::size_t s = 0; s < GRP_REC::kMembers; ++s)
                    rec.GRP_ERIA[s] = text::StrPrintf("%02d", group.members[s]);
                if (table.WriteRecord(kind.selector, &rec) != 1)
                    return kind.writeError;
            }
        }
        return nullptr;
    });
}

bool CGroupPage::CheckAndWrite(Asking ask) {
    // The edited copies keep the operator's slot order: the lists show the members in it.
    std::array<std::vector<GroupEntry>, 2> kept{KindOf(kTenant).edited, KindOf(kPatrol).edited};
    const auto putBack = [&] {
        KindOf(kTenant).edited = kept[0];
        KindOf(kPatrol).edited = kept[1];
    };
    if (!ValidateGroups()) {
        GoToRejectedGroup();
        putBack();
        return false;
    }
    if (ask == Asking::Yes && ui::MessageBox(this, "更新します、よろしいですか？", "保存",
                                             ui::mb::YesNo | ui::mb::IconInformation) != ui::IDYES) {
        putBack();
        return false;
    }
    if (!WriteGroups()) {
        putBack();
        return false;
    }
    // loaded takes the validated copies before putBack runs.
    for (Kind& kind : kinds_) {
        kind.loaded = kind.edited;
        kind.modified = false;
    }
    putBack();
    return true;
}

void CGroupPage::OnSave() {
    if (!IsModified())
        return;
    // The update date for item kItemGroups is recorded only after a save that passed and was
    // written.
    if (CheckAndWrite(Asking::Yes))
        SetItemUpdateDate(kItemGroups, CurrentTerminal.TERM_ID);
}

bool CGroupPage::SaveForClose() {
    // A save on close writes without asking.
    return CheckAndWrite(Asking::No);
}

int CGroupPage::ConfirmLeave() {
    // An unmodified page answers 1 without asking; a result of 1 from the base clears both flags.
    if (!IsModified())
        return 1;
    const int result = CEditorPage::ConfirmLeave();
    if (result == 1)
        for (Kind& kind : kinds_)
            kind.modified = false;
    return result;
}

void CGroupPage::OnPrint() {
    PrintRequest req;
    // The tenant tab prints tenant groups, and any other current tab prints patrol groups.
    req.PRINT_KIND = currentTab_ == kTenant ? PrintKind::TenantGroups : PrintKind::PatrolGroups;
    req.TERM_ID = CurrentTerminal.TERM_ID;
    req.TERM_NAME = CurrentTerminal.TERM_NAME;
    req.TENANTO_ID = CurrentTerminal.TENANTO_ID;
    PrintByKind(this, req);
}
