// "カード検索" (screen 32): finds cards of one card kind in the card lists of every registered terminal, by
// serial number or 18-digit ID and by holder name, and hands the chosen card back to the card search dialog.
// The key may be typed or read from a card held to the desktop reader: while the dialog is open it is the
// reader thread's notify window. Found cards are listed 200 rows at a time; scrolling near the end fetches
// the next 200, resuming at the terminal and card where the previous page stopped.
//
// The caller runs it modally and then, whatever the result, takes LastCardQuery(): the conditions of the last
// search, which the card search dialog runs again over every terminal (cards::SearchCards).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "cards/CardReaderMessages.h"
#include "cards/CardSearch.h"
#include "core/EditControls.h"
#include "platform/ui/Bound.h"
#include "platform/ui/CSpreadSheet.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Edit.h"

class CCardSearchCondDlg : public ui::Dialog {
  public:
    enum : int {
        IDC_CARD_KIND = 1180,
        IDC_KEY_KIND = 1181,
        IDC_LIST = 1184,
        IDC_SEARCH = 1187,
        IDC_CLEAR = 1188,
        IDC_KEY = 1194,
        IDC_HOLDER = 1195,
        IDC_TAKE = 1081,
    };
    static constexpr int kHelpNumber = 32;
    static constexpr int kPageRows = 200;
    // The next page is fetched when the top row comes this close to the rows loaded.
    static constexpr int kPageAhead = 18;
    // What the caller's fields hold at most, as the card search dialog's texts (bytes in the terminal's
    // code).
    static constexpr std::size_t kFieldBytes = 19;

    // cardKind: 0 customer, 1 master, 2 patrol, 3 maintenance (cards::kSearch...), fixed for the dialog's
    // life. keyKind: 0 serial number, 1 18-digit ID; read when the dialog opens, written by OK, as are the
    // serial, ID and holder texts. None of the pointers may be null.
    CCardSearchCondDlg(int cardKind, int* keyKind, std::string* serialNo, std::string* cardId,
                       std::string* holder, ui::Window* parent = nullptr);
    ~CCardSearchCondDlg() override;
    CCardSearchCondDlg(const CCardSearchCondDlg&) = delete;
    CCardSearchCondDlg& operator=(const CCardSearchCondDlg&) = delete;

    // The conditions of the last search (card kind, key kind, key, holder); none before the first search.
    const std::optional<cards::CardCondition>& LastCardQuery() const { return lastQuery_; }

    // Rows of the list that hold cards (all pages loaded so far).
    int FoundRows() const { return foundRows_; }
    // Every terminal was visited by the pages loaded so far.
    bool SearchFinished() const { return finished_; }

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

  private:
    void OnSearch();
    void OnClear();
    void OnHelp();
    void OnTake();
    void OnKeyKindChange();
    void OnCardRead(const CardReadRecord& read);
    void OnGridTopLeftChange(int topRow);

    void InitGrid();
    void LoadTerminalIds();
    void SearchFirstPage();
    void SearchNextPage();
    void PlacePage(int rowLimit);
    void SortRows();
    void Attach();
    void Detach();
    // The key's length for key kind 0 (serial number) or 1 (18-digit ID).
    static int KeyBytes(int keyKind);

    const int cardKind_;
    int* const callerKeyKind_;
    std::string* const callerSerial_;
    std::string* const callerId_;
    std::string* const callerHolder_;

    int searchKeyKind_ = 0;
    std::string keyText_;
    std::string holderText_;
    std::vector<std::string> termIds_;
    int foundRows_ = 0;
    int loadedRows_ = 0;
    bool active_ = false;
    bool finished_ = false;
    std::size_t resumeTerm_ = 0;
    std::size_t resumeRecord_ = 0;
    std::optional<cards::CardCondition> lastQuery_;
    bool attached_ = false;
    bool searching_ = false;  // a page is being fetched: scrolling meanwhile fetches nothing more

    ui::Bound<ui::ComboBox> cardKindList_{*this, IDC_CARD_KIND};
    ui::Bound<ui::ComboBox> keyKindList_{*this, IDC_KEY_KIND};
    ui::Bound<ui::Edit> holder_{*this, IDC_HOLDER};
    ui::Bound<ui::CSpreadSheet> list_{*this, IDC_LIST};
    CCharSetEdit key_;
};
