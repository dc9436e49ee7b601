/*
 * Builds and runs the page that edits the terminal's KIHON_REC row: a fixed dialog layout, sixteen
 * combo lists and edit wrappers configured at start-up. LoadData reads the row into loaded_,
 * ShowData turns it into an editor::LinePageInput and fills the controls, and ReadControls with
 * CollectData turn the controls back into current_, which starts as a copy of loaded_. IsModified
 * compares a fresh collection against loaded_. Save reads the stored row again, checks line kind
 * and card mode changes, asks its questions and writes the row with any card clearing in one
 * transaction, after which loaded_ becomes the written row. rowRead_ records whether the start-up
 * read worked, and saving is blocked when it did not.
 */
#include "editor/CLinePage.h"

#include <span>

#include "core/AppState.h"
#include "core/ConfirmSaveChanges.h"
#include "core/ControlIds.h"
#include "db/CTermInfoTable.h"
#include "db/DbConnection.h"
#include "db/TermList.h"
#include "db/tables/CCardTable.h"
#include "db/tables/TableTransaction.h"
#include "editor/CommMethodRules.h"
#include "editor/GridLook.h"
#include "editor/GridPage.h"
#include "editor/KihonRow.h"
#include "platform/text/Text.h"
#include "platform/ui/MessageBox.h"

namespace {

using P = CLinePage;
constexpr int kHelpNumber = 17;
constexpr int kPrintKind = 3;
// Item number given to SetItemUpdateDate after a save from F2.
constexpr int kItemBasicData = 3;

// One combo box and its entries in list order; an entry's index is the value ShowData selects and
// ReadControls reads back for that control.
struct ComboItems {
    int id;
    std::vector<const char*> items;
};

// Built once on first use. Every combo in the layout appears here exactly once, so OnInitDialog
// fills all of them from this single list and view-only mode disables all of them from it.
const std::vector<ComboItems>& Combos() {
    static const std::vector<ComboItems> combos{
        {P::IDC_LINE_KIND, {"PB", "DP10", "DP20", "ISDN"}},
        {P::IDC_DBIT, {"契約なし", "契約あり"}},
        {P::IDC_CHARGE, {"なし", "あり"}},
        {P::IDC_NUMBER_DISPLAY, {"なし", "あり", "あり（ｱﾀﾞﾌﾟﾀ）"}},
        {P::IDC_CALL_PRIORITY, {"なし", "あり"}},
        {P::IDC_DIAL_AUTO, {"なし", "あり"}},
        {P::IDC_KEYBOX_KIND, {"ステータス", "パルス"}},
        {P::IDC_LP, {"通常", "反転"}},
        {P::IDC_MK, {"通常", "反転"}},
        {P::IDC_SETMISS, {"なし", "あり"}},
        {P::IDC_TEIJI_TUHO, {"代表一箇所", "警備先毎"}},
        {P::IDC_BATTERY, {"なし", "あり"}},
        {P::IDC_LINE_CHANGE, {"なし", "あり"}},
        {P::IDC_DANSEN, {"なし", "あり"}},
        {P::IDC_AUTO_UPLOAD, {"なし", "あり"}},
        {P::IDC_CARD_MODE, {" ", "HITAGⅡ", "フェリカVorn標準", "フェリカ一般", "TypeA"}},
    };
    return combos;
}

ui::DialogTemplate LineTemplate() {
    using ui::ControlKind;
    namespace st = ui::style;
    ui::DialogTemplate t;
    t.id = 172;
    t.cx = 418;
    t.cy = 412;
    t.font = ui::FontDesc{"ＭＳ ゴシック", 10};
    t.style = ui::dialog_style::Child;
    // Labels are placed one unit below the given y so their 12-unit height sits centred beside the
    // 14-unit edit boxes on the same row.
    auto label = [&t](const char* text, int x, int y, int cx) {
        t.controls.push_back({-1, ControlKind::Label, text, x, y + 1, cx, 12, st::CenterV});
    };
    auto combo = [&t](int id, int x, int y, int cx) {
        t.controls.push_back({id, ControlKind::ComboBox, "", x, y, cx, 80, 0});
    };
    auto edit = [&t](int id, int x, int y, int cx) {
        t.controls.push_back({id, ControlKind::Edit, "", x, y, cx, 14, 0});
    };
    auto group = [&t](const char* text, int x, int y, int cx, int cy) {
        t.controls.push_back({-1, ControlKind::GroupBox, text, x, y, cx, cy, 0});
    };
    label("物件ＩＤ", 6, 6, 40);
    // The terminal id and name labels carry ids so they can be filled later; the name is rewritten
    // from CurrentTermName on every show.
    t.controls.push_back({ids::IDC_TERM_ID, ControlKind::Label, "", 48, 5, 70, 14, st::Sunken | st::CenterV});
    label("物件名称", 126, 6, 40);
    t.controls.push_back(
        {ids::IDC_TERM_NAME, ControlKind::Label, "", 168, 5, 244, 14, st::Sunken | st::CenterV});

    // Left column.
    group("自己回線", 4, 24, 204, 96);
    label("回線種別", 10, 36, 92);
    combo(P::IDC_LINE_KIND, 104, 36, 96);
    label("端末電話番号", 10, 52, 92);
    edit(P::IDC_TELNO, 104, 52, 100);
    label("サブアドレス", 10, 68, 92);
    edit(P::IDC_SUBADDRESS, 104, 68, 60);
    label("Dビット修飾", 10, 84, 92);
    combo(P::IDC_DBIT, 104, 84, 96);
    label("センタ課金", 10, 100, 92);
    combo(P::IDC_CHARGE, 104, 100, 96);

    group("通報先", 4, 124, 204, 46);
    label("特定データ通話優先", 10, 136, 92);
    combo(P::IDC_CALL_PRIORITY, 104, 136, 96);
    label("ダイヤル自動切替", 10, 152, 92);
    combo(P::IDC_DIAL_AUTO, 104, 152, 96);

    group("接点カードリーダ", 4, 174, 204, 78);
    label("接点種別", 10, 186, 92);
    combo(P::IDC_KEYBOX_KIND, 104, 186, 96);
    label("対応テナント", 10, 202, 92);
    edit(P::IDC_KEYBOX_TENANT, 104, 202, 24);
    label("ＬＰ出力設定", 10, 218, 92);
    combo(P::IDC_LP, 104, 218, 96);
    label("ＭＫ出力設定", 10, 234, 92);
    combo(P::IDC_MK, 104, 234, 96);

    group("回線切替", 4, 256, 204, 46);
    label("回線切替", 10, 268, 92);
    combo(P::IDC_LINE_CHANGE, 104, 268, 96);
    label("回線切替暗証番号", 10, 284, 92);
    edit(P::IDC_LINE_CHANGE_PIN, 104, 284, 56);

    // Right column.
    group("着信制限", 212, 24, 202, 150);
    label("解除中着信回数", 218, 36, 92);
    edit(P::IDC_RINGS_UNSET, 312, 36, 24);
    label("開始中着信回数", 218, 52, 92);
    edit(P::IDC_RINGS_SET, 312, 52, 24);
    label("ナンバーディスプレイ", 218, 68, 92);
    combo(P::IDC_NUMBER_DISPLAY, 312, 68, 96);
    // The rows, columns and headers of this grid are set in InitAnswerGrid.
    t.controls.push_back({P::IDC_ANSWER_GRID, ControlKind::Grid, "", 218, 86, 190, 84, 0});

    group("定時", 212, 178, 202, 46);
    edit(P::IDC_TEIJI_DAY, 218, 190, 20);
    label("日", 240, 190, 12);
    edit(P::IDC_TEIJI_TIME, 254, 190, 36);
    label("定時代表/警備先別", 218, 206, 92);
    combo(P::IDC_TEIJI_TUHO, 312, 206, 96);

    group("自動電池試験", 212, 228, 202, 46);
    label("電池自動チェック", 218, 240, 92);
    combo(P::IDC_BATTERY, 312, 240, 96);
    label("開始時刻", 218, 256, 92);
    edit(P::IDC_BATTERY_DAY, 312, 256, 20);
    label("日", 334, 256, 12);
    edit(P::IDC_BATTERY_TIME, 348, 256, 36);

    label("24hセンサセットミス", 212, 282, 98);
    combo(P::IDC_SETMISS, 312, 282, 96);
    label("回線断線中セット制限", 212, 298, 98);
    combo(P::IDC_DANSEN, 312, 298, 96);
    label("カード運用モード", 4, 310, 98);
    combo(P::IDC_CARD_MODE, 104, 310, 100);
    label("自動アップロード", 212, 314, 98);
    combo(P::IDC_AUTO_UPLOAD, 312, 314, 96);

    t.controls.push_back({ids::IDC_SAVE, ControlKind::Button, "F2：保存", 4, 388, 70, 18, 0});
    t.controls.push_back({ids::IDC_PRINT, ControlKind::Button, "F9：印刷", 80, 388, 70, 18, 0});
    t.controls.push_back({ids::IDC_HELP, ControlKind::Button, "F12：ﾍﾙﾌﾟ", 268, 388, 70, 18, 0});
    t.controls.push_back({ui::IDCANCEL, ControlKind::Button, "ESC：ｷｬﾝｾﾙ", 344, 388, 70, 18, 0});
    return t;
}

// The id must name a combo box of this page, because the cast result is dereferenced without a
// check.
ui::ComboBox& Combo(const ui::Window& page, int id) {
    return *dynamic_cast<ui::ComboBox*>(page.GetDlgItem(id));
}

// A negative selection, as when nothing is chosen, reads as entry 0, so ReadControls never passes
// a negative value on.
int Selection(const ui::Window& page, int id) {
    return std::max(0, Combo(page, id).GetCurSel());
}

}  // namespace

CLinePage::CLinePage() : CEditorPage(LineTemplate(), kHelpNumber, kPrintKind) {
    HoldRightButton({IDC_ANSWER_GRID}, true);
    MapGridEvent(IDC_ANSWER_GRID, ui::GridEvent::EditTextChanged, [this](ui::GridEventArgs& e) {
        // Column 0 holds the row headers; only the numbers in column 1 are filtered.
        if (e.col != 1)
            return;
        const std::string typed = answers_->GetCellText(e.col, e.row);
        std::string upper = typed;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Because run is cut from the upper-cased text, a cell that does get rewritten also comes
        // back in upper case, and it ends before the first character outside kPhoneChars.
        const std::string run = editor::LeadingRun(upper, editor::kPhoneChars);
        // A text whose only fault is lower case stays as typed; the save refuses it.
        if (run != upper)
            answers_->SetCellText(e.col, e.row, run);
    });
}

// Only the loading pass does anything: it attaches the edit wrappers, which must happen before
// OnInitDialog configures them. Values never travel through this exchange; ShowData and
// ReadControls move them.
void CLinePage::DoDataExchange(bool saving) {
    if (saving)
        return;
    telno_.Attach(*this, IDC_TELNO);
    subaddress_.Attach(*this, IDC_SUBADDRESS);
    lineChangePin_.Attach(*this, IDC_LINE_CHANGE_PIN);
    ringsUnset_.Attach(*this, IDC_RINGS_UNSET);
    ringsSet_.Attach(*this, IDC_RINGS_SET);
    tenant_.Attach(*this, IDC_KEYBOX_TENANT);
    teijiDay_.Attach(*this, IDC_TEIJI_DAY);
    batteryDay_.Attach(*this, IDC_BATTERY_DAY);
    teijiTime_.Attach(*this, IDC_TEIJI_TIME);
    batteryTime_.Attach(*this, IDC_BATTERY_TIME);
}

bool CLinePage::OnInitDialog() {
    const ui::FillGuard fill(*this);
    ShowTerminalHeader();
    // The combos are filled before ShowData runs, because ShowData selects entries by index and
    // needs them present.
    for (const ComboItems& c : Combos()) {
        ui::ComboBox& combo = Combo(*this, c.id);
        for (const char* item : c.items)
            combo.AddString(item);
    }
    // The grid is set up before ShowData writes the stored numbers into it.
    InitAnswerGrid();
    telno_.SetCharSet(static_cast<int>(KIHON_REC::TELNO_LEN), editor::kPhoneChars);
    telno_.SetUpperCase(true);
    std::string printable;
    // Builds the 94 printable ASCII characters from '!' to '~', so the sub-address accepts no
    // spaces.
    for (char c = 0x21; c <= 0x7E; ++c)
        printable += c;
    subaddress_.SetCharSet(static_cast<int>(KIHON_REC::SUBADDRESS_LEN), printable);
    lineChangePin_.SetCharSet(static_cast<int>(KIHON_REC::LINE_CHANGE_ANSHO_LEN), "1234567890");
    ringsUnset_.SetRange(0, 30, false);
    ringsSet_.SetRange(0, 30, false);
    tenant_.SetRange(0, 64, false);
    tenant_.SetZeroPad(true);
    teijiDay_.SetRange(1, 31, false);
    batteryDay_.SetRange(1, 31, false);
    teijiTime_.InitMask();
    batteryTime_.InitMask();
    // Reset first, so that if LoadData fails ShowData displays a default row rather than stale
    // data.
    loaded_ = KIHON_REC{};
    // rowRead_ keeps the outcome; IsModified reports no change and Save refuses to write while it
    // is false.
    rowRead_ = LoadData();
    ShowData();
    // Terminal modes 2 and 3 disable the fields listed in EnableForMode; CMailListPage uses the
    // same test in NarrowMode.
    if (CurrentTerminal.TUHO_MODE == 2 || CurrentTerminal.TUHO_MODE == 3)
        EnableForMode(false);
    // View-only disables save, every edit and every combo from Combos; the answer grid is locked
    // separately in InitAnswerGrid.
    if (IsViewOnly()) {
        EnableDlgItem(ids::IDC_SAVE, false);
        for (const int id :
             {IDC_TELNO, IDC_SUBADDRESS, IDC_LINE_CHANGE_PIN, IDC_RINGS_SET, IDC_RINGS_UNSET,
              IDC_KEYBOX_TENANT, IDC_TEIJI_DAY, IDC_BATTERY_TIME, IDC_BATTERY_DAY, IDC_TEIJI_TIME})
            EnableDlgItem(id, false);
        for (const ComboItems& c : Combos())
            EnableDlgItem(c.id, false);
    }
    return false;
}

// Each time the page appears, the controls are refilled from loaded_, so edits not yet saved give
// way to the last loaded or saved row.
void CLinePage::OnShowWindow(bool show) {
    if (!show)
        return;
    SetDlgItemText(ids::IDC_TERM_NAME, CurrentTermName);
    ShowData();
}

// Column 0 carries the fixed headers and column 1 the numbers, in rows 1 to kAnswerNumbers.
// kHeaders has six entries, so kAnswerNumbers must not exceed 6. Numbers are capped at TELNO_LEN,
// the same limit telno_ gets.
void CLinePage::InitAnswerGrid() {
    ui::CSpreadSheet& grid = *answers_;
    editor::StandardGridLook(grid);
    grid.SetColumnCount(1);
    grid.SetRowCount(editor::kAnswerNumbers);
    grid.SetRowHeight(-1, 11.0);
    // SelectRow(-1) together with SelectColumn(1) aims the length limit below at the number
    // column.
    grid.SelectRow(-1);
    grid.SelectColumn(1);
    grid.SetMaxTextLength(static_cast<int>(KIHON_REC::TELNO_LEN));
    grid.SetColumnWidth(0, 18.0);
    grid.SetColumnWidth(1, 25.0);
    static const char* kHeaders[] = {"着信応答電話番号１", "着信応答電話番号２", "着信応答電話番号３",
                                     "着信応答電話番号４", "着信応答電話番号５", "着信応答電話番号６"};
    for (int r = 1; r <= editor::kAnswerNumbers; ++r)
        grid.SetCellText(0, r, kHeaders[r - 1]);
    if (IsViewOnly())
        editor::LockWholeGrid(grid);
}

// Switches the listed controls together. OnInitDialog calls it with false for terminal modes 2 and
// 3, and nothing on this page switches them back on.
void CLinePage::EnableForMode(bool enable) {
    for (const int id : {IDC_TEIJI_DAY, IDC_TEIJI_TIME, IDC_KEYBOX_TENANT, IDC_MK, IDC_LP, IDC_SETMISS,
                         IDC_BATTERY, IDC_BATTERY_TIME, IDC_BATTERY_DAY})
        EnableDlgItem(id, enable);
}

// On a failed read loaded_ is left untouched, which at start-up means the default row OnInitDialog
// has just set.
bool CLinePage::LoadData() {
    KIHON_REC rec;
    if (!editor::ReadKihonRow(CurrentTerminal.TERM_ID, rec)) {
        editor::ErrorBox(this, "基本情報の読込みでエラーが発生しました", "エラー");
        return false;
    }
    // An empty time is shown and kept as "not set", as the page writes it.
    for (std::string* time : {&rec.TEIJI_JIKOKU, &rec.BATTERY_CHECK_JIKOKU})
        if (text::Trim(*time).empty())
            *time = std::string(KIHON_REC::JIKOKU_LEN, '_');
    loaded_ = rec;
    return true;
}

// editor::ShowLineData turns the row into one value per control. Each combo value is an index into
// that combo's list in Combos, and answers[0] goes to grid row 1.
void CLinePage::ShowData() {
    const ui::FillGuard fill(*this);
    const editor::LinePageInput in = editor::ShowLineData(loaded_);
    const std::pair<int, int> selections[] = {
        {IDC_LINE_KIND, in.lineKind},
        {IDC_DBIT, in.packetDbit},
        {IDC_CHARGE, in.packetCharge},
        {IDC_NUMBER_DISPLAY, in.numberDisplay},
        {IDC_CALL_PRIORITY, in.callPriority},
        {IDC_DIAL_AUTO, in.dialAutoChange},
        {IDC_KEYBOX_KIND, in.keyboxKind},
        {IDC_LP, in.lpSet},
        {IDC_MK, in.mkSet},
        {IDC_SETMISS, in.setMiss24h},
        {IDC_TEIJI_TUHO, in.reportPerDestination},
        {IDC_BATTERY, in.batteryCheck},
        {IDC_LINE_CHANGE, in.lineChange},
        {IDC_DANSEN, in.lineCutSetLimit},
        {IDC_AUTO_UPLOAD, in.autoUpload},
        {IDC_CARD_MODE, in.cardModeSelection},
    };
    for (const auto& [id, value] : selections)
        Combo(*this, id).SetCurSel(value);
    telno_.SetWindowText(in.telno);
    subaddress_.SetWindowText(in.subaddress);
    lineChangePin_.SetWindowText(in.lineChangePin);
    ringsUnset_.SetValue(in.ringsWhileUnset);
    ringsSet_.SetValue(in.ringsWhileSet);
    tenant_.SetValue(in.keyboxTenant);
    for (int r = 1; r <= editor::kAnswerNumbers; ++r)
        answers_->SetCellText(1, r, in.answers[static_cast<std::size_t>(r - 1)]);
    teijiDay_.SetText(in.firstReportDay, 1);
    teijiTime_.SetTime(in.firstReportTime);
    batteryDay_.SetText(in.batteryDay, 1);
    batteryTime_.SetTime(in.batteryTime);
}

// The mirror of ShowData: every control is read into one LinePageInput, the combos through
// Selection and grid row r into answers[r - 1].
editor::LinePageInput CLinePage::ReadControls() const {
    editor::LinePageInput in;
    in.lineKind = Selection(*this, IDC_LINE_KIND);
    in.telno = telno_.GetWindowText();
    in.subaddress = subaddress_.GetWindowText();
    in.packetDbit = Selection(*this, IDC_DBIT);
    in.packetCharge = Selection(*this, IDC_CHARGE);
    in.ringsWhileUnset = ringsUnset_.GetValue();
    in.ringsWhileSet = ringsSet_.GetValue();
    in.numberDisplay = Selection(*this, IDC_NUMBER_DISPLAY);
    in.callPriority = Selection(*this, IDC_CALL_PRIORITY);
    in.dialAutoChange = Selection(*this, IDC_DIAL_AUTO);
    for (int r = 1; r <= editor::kAnswerNumbers; ++r)
        in.answers[static_cast<std::size_t>(r - 1)] = answers_->GetCellText(1, r);
    in.firstReportDay = teijiDay_.GetPaddedText(0);
    in.firstReportTime = teijiTime_.GetTime();
    in.reportPerDestination = Selection(*this, IDC_TEIJI_TUHO);
    in.lineChange = Selection(*this, IDC_LINE_CHANGE);
    in.lineChangePin = lineChangePin_.GetWindowText();
    in.keyboxKind = Selection(*this, IDC_KEYBOX_KIND);
    in.keyboxTenant = tenant_.GetValue();
    in.lpSet = Selection(*this, IDC_LP);
    in.mkSet = Selection(*this, IDC_MK);
    in.setMiss24h = Selection(*this, IDC_SETMISS);
    in.batteryCheck = Selection(*this, IDC_BATTERY);
    in.batteryDay = batteryDay_.GetPaddedText(0);
    in.batteryTime = batteryTime_.GetTime();
    in.lineCutSetLimit = Selection(*this, IDC_DANSEN);
    in.cardModeSelection = Selection(*this, IDC_CARD_MODE);
    in.autoUpload = Selection(*this, IDC_AUTO_UPLOAD);
    return in;
}

int CLinePage::CollectData() {
    // Starting from loaded_ keeps every column this page does not show at its loaded value in
    // current_.
    current_ = loaded_;
    // An edit still open in the grid counts with what it shows.
    answers_->SetEditing(false);
    // Save treats any positive code except kNoOwnNumber as an input error that stops the save;
    // kNoOwnNumber only leads to a question.
    return editor::CollectLineData(ReadControls(), current_);
}

// Works on a local copy of loaded_ so current_ is not disturbed. Any difference CompareLineData
// reports between that copy and loaded_ counts as a change.
bool CLinePage::IsModified() const {
    // Without the stored row the controls show no stored values to differ from: nothing can be saved.
    if (!rowRead_)
        return false;
    KIHON_REC current = loaded_;
    answers_->SetEditing(false);
    editor::CollectLineData(ReadControls(), current);
    return editor::CompareLineData(loaded_, current) != 0;
}

// Returns 0 for a code with no message. kNoOwnNumber is put as a Yes/No question and the pressed
// button is returned; every other code gets an error box.
int CLinePage::ShowInputError(int code) {
    const char* text = editor::LineInputErrorText(code);
    if (text == nullptr)
        return 0;
    if (code == editor::kNoOwnNumber)
        return ui::MessageBox(this, text, "更新", ui::mb::YesNo | ui::mb::IconQuestion);
    return ui::MessageBox(this, text, "更新", ui::mb::Ok | ui::mb::IconError);
}

// Adds the customer, patrol and maintenance card counts of the current terminal. If any of the
// three reads gives a negative result the total is -1, which Save turns into an error message.
// Maintenance cards are read into a ten-slot array whose first element carries the terminal id.
int CLinePage::CountCards() const {
    const CCardTable cards;
    const std::string& id = CurrentTerminal.TERM_ID;
    const int customers = cards.GetCardCount(id, kCardListKokyaku);
    const int patrols = cards.GetCardCount(id, kCardListJyunkai);
    std::array<HOSYU_CARD_REC, 10> maintenance{};
    maintenance[0].TERM_ID = id;
    const int maint = cards.ReadAllHosyuCards(maintenance);
    if (customers < 0 || patrols < 0 || maint < 0)
        return -1;
    return customers + patrols + maint;
}

// When nothing has changed, nothing is asked or written.
void CLinePage::OnSave() {
    if (!IsModified())
        return;
    Save(SaveFrom::Key);
}

// True only when Save wrote the row; a declined question, an input error or a failed write all
// give false.
bool CLinePage::SaveForClose() {
    return Save(SaveFrom::Close) == 1;
}

int CLinePage::Save(SaveFrom from) {
    if (!rowRead_) {
        // Without the stored row there is nothing sound to write the page's columns into.
        editor::ErrorBox(this, "基本情報の読込みでエラーが発生しました", "エラー");
        return 0;
    }
    const int code = CollectData();
    // Input errors stop the save here; kNoOwnNumber passes on and is asked about below.
    if (code > 0 && code != editor::kNoOwnNumber) {
        ShowInputError(code);
        return 0;
    }
    // The stored row is read again instead of reusing loaded_, so columns outside this page that
    // were written since loading survive. The page's own columns are copied into it just before
    // the write.
    KIHON_REC stored;
    if (!editor::ReadKihonRow(CurrentTerminal.TERM_ID, stored)) {
        editor::ErrorBox(this, "基本情報の読込みでエラーが発生しました", "エラー");
        return 0;
    }
    bool methodsOk = true;
    // Communication methods are checked only when the line kind changed, against the freshly read
    // row. Any result other than 1 leads to the warning shown after a successful write.
    if (current_.LINE_KIND != loaded_.LINE_KIND)
        methodsOk = editor::CheckCommMethods(stored, CurrentTerminal.TUHO_MODE, current_.LINE_KIND) == 1;

    bool clearCards = false;
    bool asked = false;
    // A changed card mode always clears the cards on write, but the question is put only when
    // cards exist. With 0 cards nothing is asked here, and on F2 the usual save question follows.
    if (current_.CARD_OPEMODE != loaded_.CARD_OPEMODE) {
        clearCards = true;
        const int cards = CountCards();
        if (cards < 0) {
            editor::ErrorBox(this, "カード登録数の読込みでエラーが発生しました", "エラー");
            return 0;
        }
        if (cards > 0) {
            asked = true;
            if (ui::MessageBox(
                    this, "カード運用モードが変更されました。\nカードの再登録が必要ですがよろしいですか？",
                    "保存", ui::mb::YesNo | ui::mb::IconWarning) != ui::IDYES)
                return 0;
        }
    }
    // On F2 the card question stands in for the save question; on leaving and closing the empty own number
    // is asked about after it all the same.
    if (!asked || from == SaveFrom::Close) {
        // Close never gets the general update question, so with code 0 it writes without asking.
        if (code == editor::kNoOwnNumber) {
            if (ShowInputError(code) != ui::IDYES)
                return 0;
        } else if (from == SaveFrom::Key &&
                   ui::MessageBox(this, "更新します、よろしいですか？", "保存",
                                  ui::mb::YesNo | ui::mb::IconInformation) != ui::IDYES) {
            return 0;
        }
    }

    // The page's columns, the reset methods and the cleared cards stand or fall together.
    editor::CopyLineColumns(current_, stored);
    // Commit is reached only when the row write and, if needed, the card clearing both return 1. A
    // thrown sql::Error ends the same way as a failed write.
    bool written = false;
    try {
        TableTransaction transaction(*TermConn);
        if (CKihonTable().WriteRecord(&stored) == 1 &&
            (!clearCards || CCardTable().ClearAllCards(CurrentTerminal.TERM_ID) == 1)) {
            transaction.Commit();
            written = true;
        }
    } catch (const sql::Error&) {
        written = false;
    }
    if (!written) {
        editor::ErrorBox(this, "基本情報の書込みでエラーが発生しました", "エラー");
        return 0;
    }
    // The written row becomes the new baseline, so IsModified is false right after the save.
    loaded_ = stored;
    if (!methodsOk)
        ui::MessageBox(this,
                       from == SaveFrom::Key ? "回線種別に合わない通信方式が選択されていました。\n通信方式を"
                                               "初期値に戻しましたので、再度設定してください。"
                                             : "回線種別に合わない通信方式が設定されていました。\n通信方式を"
                                               "初期値に戻しましたので、再度設定してください。",
                       "警告", ui::mb::Ok | ui::mb::IconWarning);
    // The card mode shared with the rest of the program changes only when the mode was changed
    // here.
    if (clearCards)
        CardOpMode = current_.CARD_OPEMODE;
    // Only an F2 save stamps the basic-data update date and redisplays; a save on leaving skips
    // both.
    if (from == SaveFrom::Key) {
        SetItemUpdateDate(kItemBasicData, CurrentTerminal.TERM_ID);
        ShowData();
    }
    return 1;
}

// Returns 1 when the page may be left and 0 when it must stay. An unchanged page leaves at once.
// Yes leaves only if Save writes. No leaves without saving the edits. Any other answer stays.
int CLinePage::ConfirmLeave() {
    if (!IsModified())
        return 1;
    switch (ConfirmSaveChanges(this)) {
        case ui::IDYES:
            return Save(SaveFrom::Close);
        case ui::IDNO:
            return 1;
        default:
            return 0;
    }
}
