// The card search screen's detail panes for the selected result row, and the card counts of the listed
// terminals. Each pane is emptied before it is filled, so a terminal that cannot be read never shows what the
// previously selected terminal left.
#include "cards/CCardSearchDlg.h"

#include <algorithm>

#include "platform/text/Text.h"
#include "platform/ui/MessageBox.h"

namespace {

constexpr const char* kDestReadFailed = "警備先情報の取得中にエラーが発生しました。";
constexpr const char* kPatrolReadFailed = "巡回グループデータテーブルの読込みでエラーが発生しました";

void ShowError(const ui::Window* owner, const char* text) {
    ui::MessageBox(owner, text, "エラー", ui::mb::Ok | ui::mb::IconError);
}

// A group's members, each as two digits followed by a tab.
std::string MemberList(const cards::SearchGroup& group) {
    std::string list;
    for (int i = 0; i < group.areaCount; ++i)
        list += text::StrPrintf("%02d\t", group.areas[static_cast<std::size_t>(i)]);
    return list;
}

void ClearColumns(ui::CSpreadSheet& grid, std::initializer_list<int> columns) {
    for (const int col : columns)
        grid.SetCellText(col, -1, "");
}

}  // namespace

const CCardSearchDlg::ResultRow* CCardSearchDlg::Result(int row) const {
    if (row < 1 || row > hitCount_ || row > static_cast<int>(results_.size()))
        return nullptr;
    return &results_[static_cast<std::size_t>(row - 1)];
}

void CCardSearchDlg::ResetGrids() {
    for (int col = 1; col <= 4; ++col)
        counts_->SetCellText(col, 1, "");
    cardCounts_ = {};
    // The list and its count go together: nothing of an earlier search is left to select or print.
    hitCount_ = 0;
    results_.clear();
    resultCapacity_ = kResultStep;
    result_->SetRowCount(0);
    result_->SetRowCount(resultCapacity_);
    for (ui::CSpreadSheet* grid : {&*detail_, &*members_}) {
        grid->SetRowCount(0);
        grid->SetRowCount(kDetailRows);
    }
    guardDestRows_ = 0;
    lookupRows_ = 0;
    if (cardKind_ != cards::kSearchMaster)
        return;
    for (int row = 1; row <= kDetailRows; ++row)
        detail_->SetCellText(1, row, text::StrPrintf("%02d", row));
    ShowGroupView();
}

// Patrol groups are rows 1 to 8, tenant groups rows 1 to 64; the name and mark columns show the kind chosen.
void CCardSearchDlg::ShowGroupView() {
    ui::CSpreadSheet& grid = *detail_;
    const bool patrol = groupView_ == 0;
    grid.SelectColumn(-1);
    for (int row = kPatrolGroups + 1; row <= kDetailRows; ++row) {
        grid.SelectRow(row);
        grid.SetRowHidden(patrol);
    }
    const int nameCol = patrol ? kColPatrolName : kColTenantName;
    grid.CopyBlock(nameCol, 1, nameCol, kDetailRows, kColName, 1);
    const int markCol = patrol ? kColPatrolMark : kColTenantMark;
    for (int row = 1; row <= (patrol ? kPatrolGroups : kDetailRows); ++row)
        grid.SetCellText(kColMark, row, grid.GetCellText(markCol, row));
}

// ---- Customer card ----

cards::TermRead CCardSearchDlg::LoadGuardDestinations(const std::string& termId) {
    ui::CSpreadSheet& grid = *detail_;
    ClearColumns(grid, {1, kColName, kColDestNo});
    guardDestRows_ = 0;
    std::vector<KEIBISAKI_REC> dests;
    const cards::TermRead read = cards::ReadGuardDests(this, termId, dests);
    guardDestRows_ = static_cast<int>(dests.size());
    int row = 1;
    for (const KEIBISAKI_REC& d : dests) {
        grid.SetCellText(kColDestNo, row, text::Trim(d.KEIBISAKI_NO));
        grid.SetCellText(1, row, text::Trim(d.TENANTO_ID));
        grid.SetCellText(kColName, row, text::TrimLeft(d.KEIBISAKI_NAME));
        ++row;
    }
    return read;
}

// Every guard destination of the row's terminal, marked where the card's area channel of its number is set.
int CCardSearchDlg::ShowCustomerCardDetail(int row) {
    const ResultRow* result = Result(row);
    if (result == nullptr)
        return -1;
    ui::CSpreadSheet& grid = *detail_;
    grid.SetCellText(kColMark, -1, "0");
    if (LoadGuardDestinations(result->termId) == cards::TermRead::NotOpened) {
        ShowError(this, kDestReadFailed);
        return 0;
    }
    for (const int area : cards::SelectedAreas(result->areas)) {
        for (int i = 1; i <= guardDestRows_; ++i) {
            if (text::AtoI(grid.GetCellText(kColDestNo, i)) == area) {
                grid.SetCellText(kColMark, i, "1");
                break;
            }
        }
    }
    return 0;
}

// ---- Master card ----

// Patrol groups into columns 6 and 7, then tenant groups into 4 and 5; a failed patrol read leaves the tenant
// groups unread.
cards::TermRead CCardSearchDlg::LoadGroups(const std::string& termId) {
    ui::CSpreadSheet& grid = *detail_;
    ClearColumns(grid, {kColTenantName, kColTenantMembers, kColPatrolName, kColPatrolMembers});
    const struct {
        cards::GroupKind kind;
        int nameCol;
        int membersCol;
    } sources[] = {{cards::GroupKind::Patrol, kColPatrolName, kColPatrolMembers},
                   {cards::GroupKind::Tenant, kColTenantName, kColTenantMembers}};
    for (const auto& source : sources) {
        std::vector<cards::SearchGroup> groups;
        const cards::TermRead read = cards::ReadGroupRows(this, termId, source.kind, groups);
        if (read != cards::TermRead::Read)
            return read;
        int row = 1;
        for (const cards::SearchGroup& g : groups) {
            grid.SetCellText(source.nameCol, row, g.name);
            grid.SetCellText(source.membersCol, row, MemberList(g));
            ++row;
        }
    }
    return cards::TermRead::Read;
}

// The terminal's guard destinations, from which the member grid takes the names of a group's members.
cards::TermRead CCardSearchDlg::LoadMemberLookup(const std::string& termId) {
    ui::CSpreadSheet& grid = *members_;
    ClearColumns(grid, {3, 4});
    std::vector<KEIBISAKI_REC> dests;
    const cards::TermRead read = cards::ReadGuardDests(this, termId, dests);
    lookupRows_ = static_cast<int>(dests.size());
    int row = 1;
    for (const KEIBISAKI_REC& d : dests) {
        grid.SetCellText(3, row, text::Trim(d.KEIBISAKI_NO));
        grid.SetCellText(4, row, text::TrimLeft(d.KEIBISAKI_NAME));
        ++row;
    }
    return read;
}

// The row's terminal's groups, marked where the card covers them, in the view of the card's group kind.
int CCardSearchDlg::ShowMasterCardDetail(int row) {
    const ResultRow* result = Result(row);
    if (result == nullptr)
        return -1;
    const cards::TermRead groups = LoadGroups(result->termId);
    const cards::TermRead lookup = LoadMemberLookup(result->termId);
    if (groups == cards::TermRead::NotOpened)
        ShowError(this, kPatrolReadFailed);
    else if (lookup == cards::TermRead::NotOpened)
        ShowError(this, kDestReadFailed);

    ui::CSpreadSheet& grid = *detail_;
    const std::vector<std::string> listed = cards::CoverageFields(result->areas);
    const bool patrolCard = !listed.empty() && listed.front() == "-1";
    for (int g = 1; g <= kPatrolGroups; ++g) {
        const bool covered = patrolCard && !grid.GetCellText(kColPatrolName, g).empty();
        grid.SetCellText(kColPatrolMark, g, covered ? "1" : "0");
    }
    grid.SetCellText(kColTenantMark, -1, "0");
    for (const std::string& entry : patrolCard ? std::vector<std::string>() : listed) {
        const int g = text::AtoI(entry);
        if (g >= 1 && g <= kDetailRows)
            grid.SetCellText(kColTenantMark, g, "1");
    }
    groupView_ = result->groupKind == 1 ? 0 : 1;
    CheckRadioButton(IDC_PATROL_VIEW, IDC_TENANT_VIEW, groupView_ == 0 ? IDC_PATROL_VIEW : IDC_TENANT_VIEW);
    ShowGroupView();
    return 0;
}

// The members of the group on `groupRow`, by their guard-destination number and name; a member the terminal
// has no guard destination for leaves its row empty.
int CCardSearchDlg::ShowGroupMembers(int groupRow) {
    ui::CSpreadSheet& grid = *members_;
    ClearColumns(grid, {1, 2});
    if (groupRow < 1 || groupRow > kDetailRows)
        return 0;
    const int listCol = groupView_ == 1 ? kColTenantMembers : kColPatrolMembers;
    int b = 1;
    for (const std::string& member : cards::CoverageFields(detail_->GetCellText(listCol, groupRow))) {
        const int number = text::AtoI(member);
        for (int i = 1; i <= lookupRows_; ++i) {
            if (text::AtoI(grid.GetCellText(3, i)) == number) {
                grid.SetCellText(1, b, grid.GetCellText(3, i));
                grid.SetCellText(2, b, grid.GetCellText(4, i));
                break;
            }
        }
        ++b;
    }
    return 0;
}

// ---- Counts ----

// Per listed row, a terminal listed twice counted twice; a terminal that cannot be counted is named with
// those the search passed over.
void CCardSearchDlg::CountCardsByKind() {
    std::vector<std::string> uncounted;
    cardCounts_ = cards::CountCardsByKind(Hits(), uncounted);
    for (const std::string& termId : uncounted) {
        if (std::find(skipped_.begin(), skipped_.end(), termId) == skipped_.end())
            skipped_.push_back(termId);
    }
}
