/*
 * Runs the card search screen. OnSearch opens CCardSearchCondDlg with this dialog's key kind,
 * serial, ID and holder fields as its outputs, keeps its LastCardQuery, and on OK loads the
 * terminals, searches them in QueryCards, reads what the card covers for customer and master
 * cards, and fills the result and count grids. The card kind chooses the layout: a wide detail
 * grid for customer cards, a narrow group grid beside a members grid for master cards, and no
 * detail for patrol and maintenance. results_, hitCount_ and skipped_ carry one search to display,
 * printing and the closing error message; printing goes through the print_ callback with
 * PrintInput.
 */
#include "cards/CCardSearchDlg.h"

#include <algorithm>

#include "cards/CCardSearchCondDlg.h"
#include "cards/CSearchProgressDlg.h"
#include "cards/CardSearchScreen.h"
#include "core/AppState.h"
#include "core/ControlIds.h"
#include "core/HelpPage.h"
#include "platform/text/Text.h"
#include "platform/ui/FillGuard.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WaitCursor.h"

namespace {

// A name of 40 bytes shows whole in a column this wide.
constexpr double kNameWidth = 37.5;

// The detail grid, in dialog units: as wide as a customer card's guard destinations need, or narrower beside
// the group members of a master card, whose group names are at most 16 bytes.
constexpr int kDetailX = 248;
// Both layouts move the detail grid back to these coordinates with MapDialogRect, only its width
// changing.
constexpr int kGridY = 110;
constexpr int kGridHeight = 266;
constexpr int kCustomerDetailWidth = 226;
constexpr int kMasterDetailWidth = 118;

// The key kind combo and the key and holder edits are inert here; OnSearch fills them from the
// condition dialog.
ui::DialogTemplate CardSearchTemplate() {
    using ui::ControlKind;
    namespace st = ui::style;
    using D = CCardSearchDlg;
    ui::DialogTemplate t;
    t.id = 210;
    t.caption = "カード検索";
    t.cx = 577;
    t.cy = 414;
    t.font = ui::FontDesc{"ＭＳ ゴシック", 10};
    t.controls = {
        {D::IDC_OPERATOR, ControlKind::Label, "", 437, 6, 134, 12, st::CenterV | st::Right},
        {-1, ControlKind::GroupBox, "検索条件", 6, 4, 330, 74, 0},
        {-1, ControlKind::Label, "カード種別", 14, 19, 56, 12, st::CenterV},
        {D::IDC_CARD_KIND, ControlKind::ComboBox, "", 74, 18, 60, 80, 0},
        {-1, ControlKind::Label, "シリアル番号", 14, 38, 56, 12, st::CenterV},
        {D::IDC_KEY_KIND, ControlKind::ComboBox, "", 74, 37, 50, 60, st::Disabled},
        {D::IDC_KEY, ControlKind::Edit, "", 128, 37, 112, 14, st::ReadOnly},
        {-1, ControlKind::Label, "保有者", 14, 57, 56, 12, st::CenterV},
        {D::IDC_HOLDER, ControlKind::Edit, "", 74, 56, 166, 14, st::ReadOnly},
        {D::IDC_SEARCH, ControlKind::Button, "検索", 252, 17, 74, 18, 0},
        {D::IDC_CLEAR, ControlKind::Button, "検索クリア", 252, 38, 74, 18, 0},
        {-1, ControlKind::GroupBox, "対象物件", 6, 82, 234, 300, 0},
        {D::IDC_COUNTS, ControlKind::Grid, "", 10, 94, 226, 32, 0},
        {D::IDC_RESULT, ControlKind::Grid, "", 10, 130, 226, 246, 0},
        {D::IDC_DETAIL_FRAME, ControlKind::GroupBox, "対象警備先", 244, 82, 327, 300, 0},
        {D::IDC_PATROL_VIEW, ControlKind::Radio, "巡回マスタグループ", 250, 94, 90, 12, st::Group},
        {D::IDC_TENANT_VIEW, ControlKind::Radio, "テナントマスタグループ", 346, 94, 110, 12, 0},
        {D::IDC_DETAIL, ControlKind::Grid, "", kDetailX, kGridY, kCustomerDetailWidth, kGridHeight, 0},
        {D::IDC_MEMBERS, ControlKind::Grid, "", 370, kGridY, 197, kGridHeight, 0},
        {D::IDC_SIMPLE_PRINT, ControlKind::Button, "簡易印刷", 6, 390, 70, 18, 0},
        {ids::IDC_PRINT, ControlKind::Button, "F9：印刷", 82, 390, 70, 18, 0},
        {ids::IDC_HELP, ControlKind::Button, "F12：ﾍﾙﾌﾟ", 425, 390, 70, 18, 0},
        {ui::IDCANCEL, ControlKind::Button, "ESC：ｷｬﾝｾﾙ", 501, 390, 70, 18, 0},
        {ui::IDOK, ControlKind::Button, "Button1", 250, 390, 40, 18, st::Default | st::Hidden | st::Disabled},
    };
    return t;
}

// The terminal ID as the lists show it: XX-YYYYYY.
std::string DisplayId(const std::string& termId) {
    // For example "01234567" shows as "01-234567"; IDs of two characters or fewer are shown
    // unchanged.
    return termId.size() > 2 ? termId.substr(0, 2) + "-" + termId.substr(2) : termId;
}

struct Column {
    const char* header;
    double width;
};

// Only the listed columns, from column 1, get a header in row 0 and a width; later columns keep
// theirs.
void SetColumns(ui::CSpreadSheet& grid, std::initializer_list<Column> columns) {
    int col = 1;
    for (const Column& c : columns) {
        grid.SetCellText(col, 0, c.header);
        grid.SetColumnWidth(col, c.width);
        ++col;
    }
}

// Hides columns first through last inclusive, across all rows.
void HideColumns(ui::CSpreadSheet& grid, int first, int last) {
    grid.SelectRow(-1);
    for (int col = first; col <= last; ++col) {
        grid.SelectColumn(col);
        grid.SetColumnHidden(true);
    }
}

// Read-only display lists; `highlight` draws the selected row in white on blue.
void SetupList(ui::CSpreadSheet& grid, int cols, int rows, bool highlight) {
    // The row count set here is the grid's initial size; ShowResult resizes the result grid per
    // search.
    grid.SetColumnCount(cols);
    grid.SetRowCount(rows);
    grid.SetSelectMode(ui::CSpreadSheet::SelectMode::SingleRow);
    if (highlight)
        grid.SetSelectionColors(0xFF0000, 0xFFFFFF);
    grid.SelectColumn(-1);
    grid.SelectRow(-1);
    grid.SetLocked(true);
}

}  // namespace

// print_ may be empty; Print then does nothing.
CCardSearchDlg::CCardSearchDlg(ui::Window* parent, cards::CardSearchPrintFn print)
    : ui::Dialog(CardSearchTemplate(), parent), print_(std::move(print)) {
    using namespace ui::key_flag;
    // F9 prints whatever the last search left, also with nothing listed: the report then says so.
    SetKeys({{ui::Key::Enter, ui::kFocusedButton},
             {ui::Key::Escape, ui::IDCANCEL, Swallow},
             {ui::Key::F9, ids::IDC_PRINT, Swallow},
             {ui::Key::F12, ids::IDC_HELP, Swallow}});
    MapCommand(IDC_SEARCH, ui::Notify::Clicked, [this] { OnSearch(); });
    MapCommand(IDC_CLEAR, ui::Notify::Clicked, [this] { OnClear(); });
    MapCommand(IDC_CARD_KIND, ui::Notify::SelEndOk, [this] { OnCardKindChange(); });
    MapCommand(IDC_PATROL_VIEW, ui::Notify::Clicked, [this] { OnGroupView(0); });
    MapCommand(IDC_TENANT_VIEW, ui::Notify::Clicked, [this] { OnGroupView(1); });
    MapCommand(ids::IDC_PRINT, ui::Notify::Clicked, [this] { OnPrint(); });
    MapCommand(IDC_SIMPLE_PRINT, ui::Notify::Clicked, [this] { OnSimplePrint(); });
    MapCommand(ids::IDC_HELP, ui::Notify::Clicked, [this] { OnHelp(); });
    MapGridEvent(IDC_RESULT, ui::GridEvent::RowChanged,
                 [this](ui::GridEventArgs& e) { OnResultRowChange(e.newRow); });
    MapGridEvent(IDC_DETAIL, ui::GridEvent::RowChanged,
                 [this](ui::GridEventArgs& e) { OnGroupRowChange(e.newRow); });
}

bool CCardSearchDlg::OnInitDialog() {
    const ui::FillGuard fill(*this);
    SetWindowText(cards::CardSearchCaption(kHelpNumber));
    SetDlgItemText(IDC_OPERATOR, CurrentUser.USER_NAME);

    cards::FillSearchKindLists(*cardKindList_, *keyKindList_);
    cardKindList_->SetCurSel(cardKind_);
    // The key kind combo stays disabled; it only shows the kind the condition dialog returned.
    keyKindList_->SetCurSel(keyKind_);
    keyKindList_->EnableWindow(false);

    SetupGrids();
    // Printing stays off until a search finds hits.
    EnablePrint(false, false);
    ShowCustomerLayout();
    return true;
}

void CCardSearchDlg::SetupGrids() {
    ui::CSpreadSheet& counts = *counts_;
    // One row with one count column per card kind.
    SetupList(counts, 4, 1, false);
    counts.SetSelectMode(ui::CSpreadSheet::SelectMode::SingleCell);
    SetColumns(counts, {{"顧客", 8.9}, {"マスタ", 8.8}, {"巡回", 8.8}, {"保守", 8.8}});

    ui::CSpreadSheet& result = *result_;
    // Sized to resultCapacity_, which QueryCards keeps at a multiple of kResultStep.
    SetupList(result, 5, resultCapacity_, true);
    SetColumns(result, {{"物件ＩＤ", 10.0}, {"物件名称", kNameWidth}});
    // The hidden columns keep the terminal ID, coverage and group kind beside each visible row.
    HideColumns(result, kColTermId, kColGroupKind);

    ui::CSpreadSheet& detail = *detail_;
    SetupList(detail, 9, kDetailRows, true);
    // Columns 4 to 9 are hidden, and column kColMark is drawn as check boxes.
    HideColumns(detail, 4, 9);
    detail.SelectColumn(kColMark);
    detail.SelectRow(-1);
    detail.SetCellKind(ui::CellKind::CheckBox);

    ui::CSpreadSheet& members = *members_;
    SetupList(members, 4, kDetailRows, false);
    HideColumns(members, 3, 4);
}

// ---- Layouts by card kind ----

void CCardSearchDlg::ShowCustomerLayout() {
    SetColumns(*detail_, {{"ﾃﾅﾝﾄID", 8.0}, {" ", 1.8}, {"警備先名称", kNameWidth}});
    // Restores the wide detail grid that the master layout narrows.
    detail_->MoveWindow(MapDialogRect(kDetailX, kGridY, kCustomerDetailWidth, kGridHeight));
    detail_->ShowWindow(true);
    for (const int id : {IDC_MEMBERS, IDC_PATROL_VIEW, IDC_TENANT_VIEW})
        GetDlgItem(id)->ShowWindow(false);
}

void CCardSearchDlg::ShowMasterLayout() {
    SetColumns(*detail_, {{"No", 3.0}, {" ", 1.8}, {"グループ名称", 16.0}});
    SetColumns(*members_, {{"No", 3.0}, {"警備先名称", kNameWidth}});
    detail_->MoveWindow(MapDialogRect(kDetailX, kGridY, kMasterDetailWidth, kGridHeight));
    for (const int id : {IDC_DETAIL, IDC_MEMBERS, IDC_PATROL_VIEW, IDC_TENANT_VIEW})
        GetDlgItem(id)->ShowWindow(true);
    // The master layout always starts on the patrol group view.
    CheckRadioButton(IDC_PATROL_VIEW, IDC_TENANT_VIEW, IDC_PATROL_VIEW);
    groupView_ = 0;
    ShowGroupView();
}

void CCardSearchDlg::HideDetail() {
    for (const int id : {IDC_DETAIL, IDC_MEMBERS, IDC_PATROL_VIEW, IDC_TENANT_VIEW})
        GetDlgItem(id)->ShowWindow(false);
}

void CCardSearchDlg::ShowKindLayout() {
    if (cardKind_ == cards::kSearchCustomer)
        ShowCustomerLayout();
    else if (cardKind_ == cards::kSearchMaster)
        ShowMasterLayout();
    else
        HideDetail();
}

void CCardSearchDlg::EnablePrint(bool print, bool simplePrint) {
    EnableDlgItem(ids::IDC_PRINT, print);
    EnableDlgItem(IDC_SIMPLE_PRINT, simplePrint);
}

// ---- Handlers ----

void CCardSearchDlg::OnCardKindChange() {
    // Out-of-range selections are clamped, e.g. -1 for no selection becomes customer.
    cardKind_ = std::clamp(cardKindList_->GetCurSel(), cards::kSearchCustomer, cards::kSearchMaint);
    // Changing the kind drops the shown search and its printing.
    SetDlgItemText(IDC_KEY, "");
    SetDlgItemText(IDC_HOLDER, "");
    EnablePrint(false, false);
    ResetGrids();
    ShowKindLayout();
}

void CCardSearchDlg::OnClear() {
    const ui::FillGuard fill(*this);
    // conditionQuery_ is not cleared here; the next OnSearch replaces it.
    cardKind_ = cards::kSearchCustomer;
    keyKind_ = 0;
    serialNo_.clear();
    cardId_.clear();
    holder_.clear();
    cardKindList_->SetCurSel(0);
    keyKindList_->SetCurSel(0);
    SetDlgItemText(IDC_KEY, "");
    SetDlgItemText(IDC_HOLDER, "");
    EnablePrint(false, false);
    ResetGrids();
    ShowCustomerLayout();
}

void CCardSearchDlg::OnSearch() {
    // The kind is read from the combo because it may have changed since the last search.
    cardKind_ = std::clamp(cardKindList_->GetCurSel(), cards::kSearchCustomer, cards::kSearchMaint);
    ResetGrids();
    EnablePrint(false, false);
    {
        // The condition dialog writes keyKind_, serialNo_, cardId_ and holder_ only when a card is
        // taken; on cancel they stay as they were.
        CCardSearchCondDlg cond(cardKind_, &keyKind_, &serialNo_, &cardId_, &holder_);
        const int answer = cond.DoModal();
        // The query is taken whatever the answer, before the early return on cancel.
        conditionQuery_ = cond.LastCardQuery();
        if (answer != ui::IDOK)
            return;
    }
    {
        const ui::FillGuard fill(*this);
        keyKindList_->SetCurSel(keyKind_ == 1 ? 1 : 0);
        // Shows the key that matches the returned key kind.
        SetDlgItemText(IDC_KEY, keyKind_ == 1 ? cardId_ : serialNo_);
        SetDlgItemText(IDC_HOLDER, holder_);
    }

    // skipped_ starts empty, since QueryCards replaces it only when it runs a search.
    skipped_.clear();
    LoadTerminalList();
    QueryCards();
    const bool customer = cardKind_ == cards::kSearchCustomer;
    const bool master = cardKind_ == cards::kSearchMaster;
    // Coverage is read only for customer and master cards and only when terminals were loaded.
    const bool coverage = (customer || master) && !terminals_.empty();
    if (coverage)
        ReadCoverage();
    ShowResult();
    if (coverage && customer) {
        // The first row's detail matches the row ShowResult makes active.
        ShowCustomerCardDetail(1);
    } else if (coverage) {
        ShowMasterCardDetail(1);
        ShowGroupMembers(1);
    }
    // Simple print is offered only for customer cards with hits.
    EnablePrint(hitCount_ > 0, customer && hitCount_ > 0);
    CountCardsByKind();
    ShowCounts();
    // All skipped terminals are named in one message, after the results are shown.
    if (!skipped_.empty())
        ui::MessageBox(this, "検索中にエラーが発生しました。\n" + cards::SkippedTerminalsText(skipped_),
                       "エラー", ui::mb::Ok | ui::mb::IconError);
}

void CCardSearchDlg::OnResultRowChange(int row) {
    // Capacity rows past the hits are empty and ignored.
    if (row < 1 || row > hitCount_)
        return;
    if (cardKind_ == cards::kSearchCustomer) {
        ShowCustomerCardDetail(row);
    } else if (cardKind_ == cards::kSearchMaster) {
        ShowMasterCardDetail(row);
        // The members list follows the group row active in the detail grid.
        ShowGroupMembers(detail_->GetActiveRow());
    }
}

void CCardSearchDlg::OnGroupRowChange(int row) {
    if (cardKind_ == cards::kSearchMaster)
        ShowGroupMembers(row);
}

void CCardSearchDlg::OnGroupView(int view) {
    // 0 is the patrol view and 1 the tenant view, as the radio buttons map them.
    groupView_ = view;
    ShowGroupView();
    ShowGroupMembers(detail_->GetActiveRow());
}

void CCardSearchDlg::OnPrint() {
    // Patrol and maintenance reports take the key and holder from the screen; the default case
    // also covers any unexpected kind.
    switch (cardKind_) {
        case cards::kSearchCustomer:
            Print(cards::CardSearchReport::Customer, false);
            break;
        case cards::kSearchMaster:
            Print(cards::CardSearchReport::Master, false);
            break;
        case cards::kSearchPatrol:
            Print(cards::CardSearchReport::Patrol, true);
            break;
        default:
            Print(cards::CardSearchReport::Maintenance, true);
    }
}

void CCardSearchDlg::OnSimplePrint() {
    // Only customer cards have a simple report.
    if (cardKind_ == cards::kSearchCustomer)
        Print(cards::CardSearchReport::SimpleCustomer, false);
}

void CCardSearchDlg::OnHelp() {
    OpenHelpPage(this, kHelpNumber);
}

// ---- The search ----

void CCardSearchDlg::LoadTerminalList() {
    // On failure terminals_ keeps what it held and the search goes on with it.
    if (!cards::LoadTerminalList(terminals_))
        ui::MessageBox(this, "送信機情報の読込みでエラーが発生しました", "エラー",
                       ui::mb::Ok | ui::mb::IconError);
}

// Customer and master cards are searched by the chosen card's serial number or card ID; patrol and
// maintenance cards by the conditions the condition dialog last searched with. Terminals that cannot be
// searched are passed over and kept for the closing message.
void CCardSearchDlg::QueryCards() {
    // Patrol and maintenance searches use the condition dialog's last query as it stands.
    std::optional<cards::CardCondition> condition = conditionQuery_;
    if (cardKind_ == cards::kSearchCustomer || cardKind_ == cards::kSearchMaster) {
        const std::string& key = keyKind_ == 1 ? cardId_ : serialNo_;
        // No key names no card: an empty one would otherwise match every card of the kind.
        condition.reset();
        if (!key.empty())
            condition = cards::CardCondition{cardKind_, keyKind_ == 1 ? 1 : 0, key, ""};
    }
    results_.clear();
    // Without a condition for the current kind nothing is searched and results_ stays empty, e.g.
    // when the condition dialog closed before any search.
    if (condition && condition->cardKind == cardKind_) {
        cards::SearchOutcome outcome;
        {
            CSearchProgressDlg progress(this);
            outcome = cards::SearchCards(
                terminals_, *condition,
                [&progress](std::size_t done, std::size_t total) { return progress.Step(done, total); });
        }
        skipped_ = outcome.skipped;
        for (const cards::CardHit& hit : outcome.hits)
            results_.push_back({DisplayId(hit.termId), hit.name, hit.termId, "", 0});
    }
    hitCount_ = static_cast<int>(results_.size());
    // At least one step of rows, rounded up to whole steps: 0 hits give kResultStep rows,
    // kResultStep + 1 hits give twice that.
    resultCapacity_ = std::max(kResultStep, (hitCount_ + kResultStep - 1) / kResultStep * kResultStep);
}

// What the card covers on each listed terminal, read from that terminal.
void CCardSearchDlg::ReadCoverage() {
    const ui::WaitCursor wait;
    const std::string& key = keyKind_ == 1 ? cardId_ : serialNo_;
    // Each listed terminal is read with the same key; a failed read shows its own message and the
    // loop goes on.
    for (ResultRow& row : results_) {
        bool failed = false;
        if (cardKind_ == cards::kSearchCustomer) {
            row.areas = cards::ReadCustomerAreas(row.termId, keyKind_, key, &failed);
        } else {
            // -1 is what the row's group kind keeps if ReadMasterGroups leaves flag untouched.
            int flag = -1;
            row.areas = cards::ReadMasterGroups(row.termId, keyKind_, key, flag, &failed);
            row.groupKind = flag;
        }
        if (failed)
            ui::MessageBox(this,
                           cardKind_ == cards::kSearchCustomer
                               ? "顧客カード情報の取得中にエラーが発生しました。"
                               : "巡回カード情報の取得中にエラーが発生しました。",
                           "エラー", ui::mb::Ok | ui::mb::IconError);
    }
}

void CCardSearchDlg::ShowResult() {
    ui::CSpreadSheet& grid = *result_;
    // Rows past the hits stay empty in the grid.
    grid.SetRowCount(resultCapacity_);
    int r = 1;
    for (const ResultRow& row : results_) {
        grid.SetCellText(kColDisplayId, r, row.displayId);
        grid.SetCellText(kColTermName, r, row.termName);
        grid.SetCellText(kColTermId, r, row.termId);
        grid.SetCellText(kColCoverage, r, row.areas);
        grid.SetCellText(kColGroupKind, r,
                         cardKind_ == cards::kSearchMaster ? std::to_string(row.groupKind) : std::string());
        ++r;
    }
    grid.SetActiveCell(1, 1);
    detail_->SetActiveCell(1, 1);
}

void CCardSearchDlg::ShowCounts() {
    // Count index k goes to column k + 1, so index 0 fills the customer column.
    for (std::size_t k = 0; k < cardCounts_.size(); ++k)
        counts_->SetCellText(static_cast<int>(k) + 1, 1, std::to_string(cardCounts_[k]));
}

std::vector<cards::CardHit> CCardSearchDlg::Hits() const {
    // Each hit pairs a row's raw terminal ID with its terminal name.
    std::vector<cards::CardHit> hits;
    for (const ResultRow& row : results_)
        hits.push_back({row.termId, row.termName});
    return hits;
}

// Patrol and maintenance reports take the texts the screen shows for the search.
cards::CardSearchPrintInput CCardSearchDlg::PrintInput(bool fromScreen) const {
    cards::CardSearchPrintInput input;
    // fromScreen reads the edit texts; otherwise the stored key of the current key kind is used.
    input.key = fromScreen ? GetDlgItemText(IDC_KEY) : (keyKind_ == 1 ? cardId_ : serialNo_);
    input.holder = fromScreen ? GetDlgItemText(IDC_HOLDER) : holder_;
    input.rows = results_;
    return input;
}

void CCardSearchDlg::Print(cards::CardSearchReport report, bool fromScreen) {
    // With no callback set, printing does nothing.
    if (print_)
        print_(this, report, PrintInput(fromScreen));
}
