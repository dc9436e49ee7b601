/*
 * Runs the card condition dialog. OnSearch checks the key length, stores the conditions in
 * lastQuery_, reloads the terminal IDs and fills the first page through PlacePage. Scrolling near
 * the end of the loaded rows calls PlacePage again with a larger row limit, resuming at
 * resumeTerm_ and resumeRecord_. searching_, active_ and finished_ together decide whether a
 * scroll may fetch, and foundRows_ bounds the rows OnTake accepts. Attach and Detach bracket the
 * time the reader thread may post WM_CARD_READ, which OnCardRead turns into a key only while both
 * fields are empty.
 */
#include "cards/CCardSearchCondDlg.h"

#include "cards/CCardReaderTh.h"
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

// Both key kinds accept digits and the upper-case letters A to F; only the length differs, taken
// from KeyBytes.
constexpr const char* kKeyChars = "1234567890ABCDEF";
// Byte limit given to the holder edit in OnInitDialog.
constexpr int kHolderBytes = 16;

// Columns of the list.
constexpr int kColSerial = 1;
// Grid columns start at 1 because row 0 and column 0 hold headers; each row written by PlacePage
// fills all five.
constexpr int kColId = 2;
constexpr int kColKind = 3;
constexpr int kColHolder = 4;
// Hidden by InitGrid, this column carries the terminal each listed card was read from.
constexpr int kColTermId = 5;

// The IDC_ values tie each control to the handler the constructor maps for it; positions and sizes
// are in dialog units.
ui::DialogTemplate CardSearchCondTemplate() {
    using ui::ControlKind;
    namespace st = ui::style;
    using D = CCardSearchCondDlg;
    ui::DialogTemplate t;
    t.id = 212;
    t.caption = "カード検索";
    t.cx = 375;
    t.cy = 314;
    t.font = ui::FontDesc{"ＭＳ ゴシック", 10};
    // The card kind combo starts disabled and OnInitDialog disables it again, since the kind is
    // fixed by the constructor.
    t.controls = {
        {-1, ControlKind::Label, "カード種別", 12, 12, 56, 12, st::CenterV},
        {D::IDC_CARD_KIND, ControlKind::ComboBox, "", 72, 11, 60, 80, st::Disabled},
        {-1, ControlKind::Label, "シリアル番号", 12, 31, 56, 12, st::CenterV},
        {D::IDC_KEY_KIND, ControlKind::ComboBox, "", 72, 30, 50, 60, 0},
        {D::IDC_KEY, ControlKind::Edit, "", 126, 30, 100, 14, st::UpperCase},
        {-1, ControlKind::Label, "保有者", 12, 50, 56, 12, st::CenterV},
        {D::IDC_HOLDER, ControlKind::Edit, "", 72, 49, 154, 14, st::ImeOn},
        {D::IDC_SEARCH, ControlKind::Button, "検索", 240, 29, 56, 16, 0},
        {D::IDC_CLEAR, ControlKind::Button, "検索クリア", 302, 29, 62, 16, 0},
        {-1, ControlKind::GroupBox, "", 8, 68, 359, 214, 0},
        {D::IDC_LIST, ControlKind::Grid, "", 14, 76, 347, 200, 0},
        {D::IDC_TAKE, ControlKind::Button, "F1:OK", 8, 290, 70, 18, 0},
        {ids::IDC_HELP, ControlKind::Button, "F12：ﾍﾙﾌﾟ", 218, 290, 70, 18, 0},
        {ui::IDCANCEL, ControlKind::Button, "ESC:ｷｬﾝｾﾙ", 297, 290, 70, 18, 0},
        {ui::IDOK, ControlKind::Button, "Button1", 150, 290, 40, 18, st::Default | st::Hidden | st::Disabled},
    };
    return t;
}

void ErrorBox(const ui::Window* owner, std::string_view text, std::string_view caption = "エラー") {
    ui::MessageBox(owner, text, caption, ui::mb::Ok | ui::mb::IconError);
}

// An absent value gives an empty string, so a missing field leaves its cell empty instead of
// failing.
std::string Trimmed(const std::optional<std::string>& value) {
    return value ? std::string(text::Trim(*value)) : std::string();
}

// A stored card without an ID keeps its ID column filled with letters F and underscores.
bool HasNoId(const std::string& id) {
    // For example "FFFF____" counts as no ID, as does an empty string, because find_first_not_of
    // finds nothing in either.
    return id.find_first_not_of("F_") == std::string::npos;
}

}  // namespace

// A card kind outside customer to maintenance falls back to customer, e.g. 7 becomes
// cards::kSearchCustomer. The caller's pointers are kept and only dereferenced later.
CCardSearchCondDlg::CCardSearchCondDlg(int cardKind, int* keyKind, std::string* serialNo, std::string* cardId,
                                       std::string* holder, ui::Window* parent)
    : ui::Dialog(CardSearchCondTemplate(), parent),
      cardKind_(cardKind >= cards::kSearchCustomer && cardKind <= cards::kSearchMaint
                    ? cardKind
                    : cards::kSearchCustomer),
      callerKeyKind_(keyKind),
      callerSerial_(serialNo),
      callerId_(cardId),
      callerHolder_(holder) {
    using namespace ui::key_flag;
    // F1 takes the card even while "F1:OK" is disabled: with no card listed it finds nothing to take.
    SetKeys({{ui::Key::F1, IDC_TAKE, Swallow},
             {ui::Key::F12, ids::IDC_HELP, Swallow},
             {ui::Key::Escape, ui::IDCANCEL, Swallow},
             {ui::Key::Enter, ui::kFocusedButton}});
    // Each button and combo notification goes to one handler; the grid double-click also takes the
    // card.
    MapCommand(IDC_SEARCH, ui::Notify::Clicked, [this] { OnSearch(); });
    MapCommand(IDC_CLEAR, ui::Notify::Clicked, [this] { OnClear(); });
    MapCommand(ids::IDC_HELP, ui::Notify::Clicked, [this] { OnHelp(); });
    MapCommand(IDC_TAKE, ui::Notify::Clicked, [this] { OnTake(); });
    MapCommand(IDC_KEY_KIND, ui::Notify::SelEndOk, [this] { OnKeyKindChange(); });
    MapGridEvent(IDC_LIST, ui::GridEvent::DoubleClick, [this](ui::GridEventArgs&) { OnTake(); });
    MapGridEvent(IDC_LIST, ui::GridEvent::TopLeftChanged,
                 [this](ui::GridEventArgs& e) { OnGridTopLeftChange(e.row); });
    // The record arrives owned by a unique_ptr and lives only for the handler call, so OnCardRead
    // copies what it keeps.
    MapPayloadMessage<CardReadRecord>(
        WM_CARD_READ, [this](ui::WParam, std::unique_ptr<CardReadRecord> read) { OnCardRead(*read); });
}

// A dialog that goes while attached lets the reader go: no card is posted to a window that is gone.
CCardSearchCondDlg::~CCardSearchCondDlg() {
    Detach();
}

bool CCardSearchCondDlg::OnInitDialog() {
    // The fill guard is held for the whole setup, until OnInitDialog returns.
    const ui::FillGuard fill(*this);
    SetWindowText(cards::CardSearchCaption(kHelpNumber));

    // Any nonzero caller key kind means the 18-digit ID, e.g. 5 behaves as 1.
    const int keyKind = *callerKeyKind_ == 0 ? 0 : 1;
    key_.Attach(*this, IDC_KEY);
    // The key edit is limited to the key length of the chosen kind, in the characters of
    // kKeyChars.
    key_.SetCharSet(KeyBytes(keyKind), kKeyChars);
    key_.SetUpperCase(true);
    holder_->SetLimitText(kHolderBytes);

    cards::FillSearchKindLists(*cardKindList_, *keyKindList_);
    // The card kind number is used directly as the combo index.
    cardKindList_->SetCurSel(cardKind_);
    cardKindList_->EnableWindow(false);
    keyKindList_->SetCurSel(keyKind);

    InitGrid();
    EnableDlgItem(IDC_TAKE, false);
    // Attach comes last, after key_ is bound and the key kind selected, both of which OnCardRead
    // reads.
    Attach();
    return true;
}

void CCardSearchCondDlg::InitGrid() {
    ui::CSpreadSheet& list = *list_;
    // Four visible columns plus the hidden terminal ID column.
    list.SetColumnCount(5);
    list.SetRowCount(0);
    struct Column {
        const char* header;
        double width;
    };
    static const Column kColumns[] = {{"シリアル番号", 19}, {"１８桁ＩＤ", 19}, {"種別", 6}, {"保有者", 18}};
    for (int col = 1; col <= 4; ++col) {
        list.SetCellText(col, 0, kColumns[col - 1].header);
        list.SetColumnWidth(col, kColumns[col - 1].width);
    }
    // Selects column 5 across all rows (-1) to hide it, then clears the selection before locking
    // the grid read-only.
    list.SelectColumn(kColTermId);
    list.SelectRow(-1);
    list.SetColumnHidden(true);
    list.SelectColumn(-1);
    list.SelectRow(-1);
    list.SetLocked(true);
}

// Key kind 1 gives CardReadRecord::kIdLen; any other value gives kSerialLen.
int CCardSearchCondDlg::KeyBytes(int keyKind) {
    return keyKind == 1 ? static_cast<int>(CardReadRecord::kIdLen)
                        : static_cast<int>(CardReadRecord::kSerialLen);
}

// ---- Search ----

void CCardSearchCondDlg::OnSearch() {
    // Any selection other than 1, including none, searches by serial number.
    const int keyKind = keyKindList_->GetCurSel() == 1 ? 1 : 0;
    const std::string key = key_.GetWindowText();
    // Only a key longer than its kind allows is refused; a shorter or empty key is searched as
    // typed.
    if (key.size() > static_cast<std::size_t>(KeyBytes(keyKind))) {
        ErrorBox(this, "入力シリアル番号不正", "検索");
        return;
    }
    // The conditions are stored before anything is found, so LastCardQuery reports this search
    // even when it lists nothing.
    searchKeyKind_ = keyKind;
    keyText_ = key;
    holderText_ = holder_->GetWindowText();
    lastQuery_ = cards::CardCondition{cardKind_, searchKeyKind_, keyText_, holderText_};

    // searching_ keeps OnGridTopLeftChange from fetching while the first page is built.
    searching_ = true;
    loadedRows_ = 0;
    list_->SetRowCount(0);
    // active_ lets later scrolling fetch more pages; a cancel in PlacePage or OnClear clears it.
    active_ = true;
    {
        // The wait cursor covers only the reads; it is restored before sorting.
        const ui::WaitCursor wait;
        LoadTerminalIds();
        SearchFirstPage();
    }
    SortRows();
    searching_ = false;
    if (foundRows_ > 0)
        EnableDlgItem(IDC_TAKE, true);
}

// On failure termIds_ keeps the previous search's terminals.
void CCardSearchCondDlg::LoadTerminalIds() {
    std::vector<cards::SearchTerminal> terminals;
    if (!cards::LoadTerminalList(terminals)) {
        ErrorBox(this, "送信機情報の読込みでエラーが発生しました");
        return;  // the search goes on with the list it has
    }
    termIds_.clear();
    for (const cards::SearchTerminal& t : terminals)
        termIds_.push_back(t.termId);
}

// A new search starts at the first terminal's first record with room for one page.
void CCardSearchCondDlg::SearchFirstPage() {
    foundRows_ = 0;
    finished_ = false;
    resumeTerm_ = 0;
    resumeRecord_ = 0;
    PlacePage(kPageRows);
}

void CCardSearchCondDlg::SearchNextPage() {
    if (finished_)
        return;
    // The limit grows by one page over the rows found, e.g. 200 found gives a limit of 400.
    PlacePage(foundRows_ + kPageRows);
}

// Fills rows after the found rows up to `rowLimit`, terminal after terminal from where the previous page
// stopped. Terminals whose database cannot be searched are passed over and named at the end.
void CCardSearchCondDlg::PlacePage(int rowLimit) {
    // lastQuery_ is set by OnSearch before any page is placed, so it holds a value here.
    const cards::CardCondition& condition = *lastQuery_;
    const std::string label = cards::CardKindLabel(cardKind_);
    ui::CSpreadSheet& list = *list_;
    // The grid first grows to the limit and is cut back to the placed rows at the end.
    list.SetRowCount(rowLimit);
    int placed = foundRows_;
    bool full = false;
    std::vector<std::string> skipped;
    {
        // The progress dialog is scoped so it is gone before the error box appears.
        CSearchProgressDlg progress(this);
        const std::size_t first = resumeTerm_;
        for (std::size_t i = first; i < termIds_.size() && !full; ++i) {
            if (!progress.Step(i, termIds_.size())) {
                active_ = false;  // stopped by the operator: scrolling fetches no more
                break;
            }
            // Remembers the terminal being read so a page that fills up resumes on it.
            resumeTerm_ = i;
            const std::string& termId = termIds_[i];
            // Only the first terminal of a page resumes mid-list. record counts every card
            // delivered, listed or not, so a page filled after 30 cards of terminal 4 leaves
            // resumeTerm_ 4 and resumeRecord_ 30, and the next page starts terminal 4 at record
            // 30.
            std::size_t record = i == first ? resumeRecord_ : 0;
            const bool read =
                cards::ReadTerminalCards(termId, condition, record, [&](const cards::FoundCard& card) {
                    ++record;
                    std::string id;
                    if (card.id18) {
                        id = Trimmed(card.id18);
                        // Searched by serial number, such a card is still listed, with an empty ID
                        // column.
                        if (HasNoId(id)) {
                            if (searchKeyKind_ == 1)
                                return true;  // searched by ID: a card without one is not listed
                            id.clear();
                        }
                    }
                    ++placed;
                    list.SetCellText(kColSerial, placed, Trimmed(card.serialNo));
                    list.SetCellText(kColId, placed, id);
                    list.SetCellText(kColKind, placed, label);
                    list.SetCellText(kColHolder, placed, Trimmed(card.name));
                    list.SetCellText(kColTermId, placed, termId);
                    // Returning false ends the read as soon as the limit is reached.
                    full = placed >= rowLimit;
                    return !full;
                });
            // A terminal read to its end resumes, if ever, at record 0.
            resumeRecord_ = full ? record : 0;
            if (!read)
                skipped.push_back(termId);
        }
        // The search counts as finished only when the loop ran out of terminals without a full
        // page, a stop or a cancel.
        if (!full && active_ && !progress.Cancelled())
            finished_ = true;
    }
    if (finished_)
        resumeTerm_ = termIds_.size();
    foundRows_ = placed;
    // loadedRows_ is what the scroll threshold in OnGridTopLeftChange compares against.
    loadedRows_ = placed;
    list.SetRowCount(placed);
    if (!skipped.empty())
        ErrorBox(this, "検索中にエラーが発生しました。\n" + cards::SkippedTerminalsText(skipped));
}

void CCardSearchCondDlg::SortRows() {
    // Rows 1 to foundRows_ are sorted by the column the search was keyed on.
    list_->Sort(searchKeyKind_ == 1 ? kColId : kColSerial, true, 1, foundRows_);
}

void CCardSearchCondDlg::OnGridTopLeftChange(int topRow) {
    // With 200 rows loaded and kPageAhead 18, a fetch starts once the top row reaches 182.
    if (searching_ || !active_ || finished_ || topRow < loadedRows_ - kPageAhead)
        return;
    searching_ = true;
    {
        const ui::WaitCursor wait;
        SearchNextPage();
    }
    SortRows();
    searching_ = false;
    if (foundRows_ > 0)
        EnableDlgItem(IDC_TAKE, true);
}

// lastQuery_ is left as it is, so the caller still receives the last search's conditions; active_
// false stops scroll fetches.
void CCardSearchCondDlg::OnClear() {
    const ui::FillGuard fill(*this);
    key_.SetWindowText("");
    holder_->SetWindowText("");
    list_->SetRowCount(0);
    foundRows_ = 0;
    loadedRows_ = 0;
    active_ = false;
    EnableDlgItem(IDC_TAKE, false);
}

void CCardSearchCondDlg::OnKeyKindChange() {
    // The key length switches to the new kind, and the old key and rows are cleared because they
    // belong to the other kind.
    key_.SetCharSet(KeyBytes(keyKindList_->GetCurSel() == 1 ? 1 : 0), kKeyChars);
    OnClear();
}

// ---- The card taken, the reader, help ----

void CCardSearchCondDlg::OnTake() {
    const int row = list_->GetActiveRow();
    // Row 0 is the header, and rows past foundRows_ hold no card.
    if (row < 1 || row > foundRows_)
        return;
    *callerKeyKind_ = keyKindList_->GetCurSel() == 1 ? 1 : 0;
    // Each text is cut to kFieldBytes with Cp932Truncate before it reaches the caller's fields.
    const auto fit = [](const std::string& s) { return text::Cp932Truncate(s, kFieldBytes); };
    if (cardKind_ == cards::kSearchCustomer || cardKind_ == cards::kSearchMaster) {
        *callerSerial_ = fit(list_->GetCellText(kColSerial, row));
        *callerId_ = fit(list_->GetCellText(kColId, row));
        *callerHolder_ = fit(list_->GetCellText(kColHolder, row));
    } else {
        // Patrol and maintenance cards are searched again by the conditions: the texts they were found by.
        *callerSerial_ = fit(keyText_);
        *callerId_ = fit(keyText_);
        *callerHolder_ = fit(holderText_);
    }
    // Detach precedes EndDialog so the reader stops posting before the window goes.
    Detach();
    EndDialog(ui::IDOK);
}

// The dialog's own OK command (Enter on a field reaches the hidden default button) never closes it.
void CCardSearchCondDlg::OnOK() {}

void CCardSearchCondDlg::OnCancel() {
    Detach();
    EndDialog(ui::IDCANCEL);
}

void CCardSearchCondDlg::OnCardRead(const CardReadRecord& read) {
    // A read card fills only an empty form and never overwrites typed text.
    if (!key_.GetWindowText().empty() || !holder_->GetWindowText().empty())
        return;
    // A card whose key could not be read leaves the field empty rather than blanks that would be searched.
    std::string key;
    // By ID, only FeliCa and Type A records supply a key; by serial number, only FeliCa does.
    if (keyKindList_->GetCurSel() == 1)
        key = read.kind == CardReadRecord::kFeliCa  ? read.feliCaId
              : read.kind == CardReadRecord::kTypeA ? read.typeAId
                                                    : std::string();
    else if (read.kind == CardReadRecord::kFeliCa)
        key = read.serialNo;
    if (!key.empty())
        key_.SetWindowText(key.substr(0, static_cast<std::size_t>(KeyBytes(keyKindList_->GetCurSel() == 1))));
}

void CCardSearchCondDlg::OnHelp() {
    OpenHelpPage(this, kHelpNumber);
}

void CCardSearchCondDlg::Attach() {
    // With no reader thread nothing is posted and attached_ keeps its value.
    if (CardReaderThread != nullptr)
        attached_ = CardReaderThread->PostThreadMessage(WM_READER_START, Handle());
}

void CCardSearchCondDlg::Detach() {
    // A second Detach, e.g. the destructor after OnTake, posts nothing because attached_ is
    // already false.
    if (!attached_ || CardReaderThread == nullptr)
        return;
    CardReaderThread->PostThreadMessage(WM_READER_STOP);
    attached_ = false;
}
