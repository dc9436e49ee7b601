// "カード検索" (screen 31): on which terminals is a given IC card registered? The operator picks a card kind,
// chooses the card (or, for patrol and maintenance cards, the conditions) in the condition dialog (screen
// 32), and the screen searches the card table of every terminal, one terminal database after the other. It
// lists the terminals that hold the card, shows for the selected one which guard destinations (customer card)
// or which groups and their members (master card) the card covers, counts the cards of each kind the listed
// terminals hold, and prints the search's reports through the print function it is given.
//
// It only reads: never the management database's rows or a terminal's database are written. Terminals whose
// database cannot be searched are passed over and named at the end; a search can be stopped between
// terminals.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "cards/CardSearch.h"
#include "cards/CardSearchPrint.h"
#include "cards/CardSearchReportData.h"
#include "platform/ui/Bound.h"
#include "platform/ui/CSpreadSheet.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialog.h"

class CCardSearchDlg : public ui::Dialog {
  public:
    enum : int {
        IDC_OPERATOR = 1075,
        IDC_CARD_KIND = 1180,
        IDC_KEY_KIND = 1181,
        IDC_KEY = 1194,
        IDC_HOLDER = 1195,
        IDC_SEARCH = 1187,
        IDC_CLEAR = 1188,
        IDC_COUNTS = 1186,
        IDC_RESULT = 1184,
        IDC_DETAIL_FRAME = 1196,
        IDC_PATROL_VIEW = 1189,
        IDC_TENANT_VIEW = 1190,
        IDC_DETAIL = 1153,
        IDC_MEMBERS = 1193,
        IDC_SIMPLE_PRINT = 1220,
    };
    static constexpr int kHelpNumber = 31;
    // The result list grows by this many rows at a time.
    static constexpr int kResultStep = 100;
    static constexpr int kDetailRows = 64;
    static constexpr int kPatrolGroups = 8;

    // Columns of the result list.
    static constexpr int kColDisplayId = 1;
    static constexpr int kColTermName = 2;
    static constexpr int kColTermId = 3;     // hidden: TERM_ID as stored
    static constexpr int kColCoverage = 4;   // hidden: customer card's area flags, master card's groups
    static constexpr int kColGroupKind = 5;  // hidden: master card's group-kind flag
    // Columns of the detail grid: customer view 1 tenant ID, 2 mark, 3 name, 4 (hidden) number; master view
    // 1 group number, 2 mark and 3 name of the group kind shown, then hidden: 4 tenant group name, 5 its
    // members, 6 patrol group name, 7 its members, 8 patrol mark, 9 tenant mark.
    static constexpr int kColMark = 2;
    static constexpr int kColName = 3;
    static constexpr int kColDestNo = 4;
    static constexpr int kColTenantName = 4;
    static constexpr int kColTenantMembers = 5;
    static constexpr int kColPatrolName = 6;
    static constexpr int kColPatrolMembers = 7;
    static constexpr int kColPatrolMark = 8;
    static constexpr int kColTenantMark = 9;

    // `print` runs the search's reports (the reports live beside this folder); without one F9 prints nothing.
    explicit CCardSearchDlg(ui::Window* parent = nullptr, cards::CardSearchPrintFn print = {});

    // Rows of the result list after the last search; 0 while the list is empty.
    int HitCount() const { return hitCount_; }
    // The totals of the count grid: customer, master, patrol, maintenance.
    const std::array<long, 4>& CardCounts() const { return cardCounts_; }
    // 0 patrol groups, 1 tenant groups.
    int GroupView() const { return groupView_; }

    bool OnInitDialog() override;
    // Enter never closes the screen.
    void OnOK() override {}

  private:
    // One listed terminal: what its result row shows, hidden columns included.
    using ResultRow = cards::CardSearchPrintRow;

    // Handlers.
    void OnSearch();
    void OnClear();
    void OnCardKindChange();
    void OnResultRowChange(int row);
    void OnGroupRowChange(int row);
    void OnGroupView(int view);
    void OnPrint();
    void OnSimplePrint();
    void OnHelp();

    // Layouts.
    void SetupGrids();
    void ShowCustomerLayout();
    void ShowMasterLayout();
    void HideDetail();
    void ShowKindLayout();
    void EnablePrint(bool print, bool simplePrint);

    // The search.
    void LoadTerminalList();
    void QueryCards();
    void ReadCoverage();
    void ShowResult();
    void ShowCounts();
    std::vector<cards::CardHit> Hits() const;
    cards::CardSearchPrintInput PrintInput(bool fromScreen) const;
    void Print(cards::CardSearchReport report, bool fromScreen);

    // Details and counts.
    void ResetGrids();
    void ShowGroupView();
    // The loaders empty their columns first, then read the terminal.
    cards::TermRead LoadGuardDestinations(const std::string& termId);
    int ShowCustomerCardDetail(int row);
    cards::TermRead LoadGroups(const std::string& termId);
    cards::TermRead LoadMemberLookup(const std::string& termId);
    int ShowMasterCardDetail(int row);
    int ShowGroupMembers(int groupRow);
    void CountCardsByKind();
    // Result row `row` (from 1); null outside the hits.
    const ResultRow* Result(int row) const;

    cards::CardSearchPrintFn print_;

    int hitCount_ = 0;
    int guardDestRows_ = 0;
    int lookupRows_ = 0;
    std::array<long, 4> cardCounts_{};
    int cardKind_ = cards::kSearchCustomer;
    int keyKind_ = 0;
    std::string serialNo_;
    std::string cardId_;
    std::string holder_;
    int groupView_ = 0;
    int resultCapacity_ = kResultStep;
    std::vector<cards::SearchTerminal> terminals_;
    std::vector<ResultRow> results_;  // rows 1 to the hit count, in list order
    std::optional<cards::CardCondition> conditionQuery_;
    std::vector<std::string> skipped_;  // terminals of the last search that could not be read

    ui::Bound<ui::ComboBox> cardKindList_{*this, IDC_CARD_KIND};
    ui::Bound<ui::ComboBox> keyKindList_{*this, IDC_KEY_KIND};
    ui::Bound<ui::CSpreadSheet> counts_{*this, IDC_COUNTS};
    ui::Bound<ui::CSpreadSheet> result_{*this, IDC_RESULT};
    ui::Bound<ui::CSpreadSheet> detail_{*this, IDC_DETAIL};
    ui::Bound<ui::CSpreadSheet> members_{*this, IDC_MEMBERS};
};
