/*
 * Edits one access controller row (CARDDEV_REC) of the current terminal on an entry page. The
 * Lists and Texts tables pair each control with its record field, so that loading, saving, locking
 * and change tracking all loop over the same entries. Load reads the row, or takes the table's
 * defaults when Number() is 0 (a new controller), and fills the controls and the guard-destination
 * grid from GuardDestCache. Save collects the controls into a copy of rec_ and hands it to
 * WriteRow. WriteRow and OnDelete go through Write, which writes the row, the controller's
 * device-configuration flag and the item stamp as one unit. Only after that succeeds is
 * DeviceConfig replaced.
 */
#include "editor/CAccessCtrlPage.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "core/AppState.h"
#include "core/ConfirmSaveChanges.h"
#include "core/ControlIds.h"
#include "core/TimeStamp.h"
#include "db/DeviceConfig.h"
#include "db/TermList.h"
#include "db/tables/GuardDestCache.h"
#include "editor/DeviceSlots.h"
#include "editor/EditorMessages.h"
#include "editor/EntryLimit.h"
#include "editor/GridLook.h"
#include "editor/PageWrite.h"
#include "platform/text/Text.h"
#include "platform/ui/MessageBox.h"
#include "print/PrintByKind.h"

namespace {

using P = CAccessCtrlPage;
constexpr int kHelpNumber = 23;
// The item number under which WriteWithItemStamp records the page's stamp.
constexpr int kItemAccessCtrl = 10;
// The third entry of the unlock-mode list, present only while Load decides the first controller of
// a small transmitter is shown.
constexpr const char* kPinOnly = "暗証";

using Failure = CAccessCtrlPage::Failure;
// Used both as the message when the insert or update fails and as the text Write compares against
// to recognise an sql error in the bundled write.
constexpr Failure kRowWriteFailed{"アクセスコントローラ情報テーブルの更新に失敗しました。", "更新"};
// This box offers Yes and No; either answer ends the delete.
constexpr Failure kRowDeleteFailed{"アクセスコントローラの削除に失敗しました。", "確認", ui::mb::YesNo};
// Returned when no device number could be taken or the device configuration update failed.
constexpr Failure kConfigFailed{"送信機機器構成情報テーブルの更新に失敗しました。", "読込"};
// Shown when the bundled write failed but neither a writer step nor the thrown text explains it,
// which leaves the item stamp.
constexpr Failure kStampFailed{editor::kTermInfoFailed, "更新"};

// A drop-down whose position is the record's value.
struct ListField {
    int id;
    // The combo's selection index is the stored value itself. Load selects no entry when the value
    // is past the list's end, and Save stores no selection as 0.
    std::uint8_t CARDDEV_REC::*field;
    std::vector<std::string> items;
};

// A text stored with "_" fill when empty; `blankLine` names it in the blank-fields question.
struct TextField {
    int id;
    std::string CARDDEV_REC::*field;
    // The edit's input limit, the byte length a typed text is cut to on save, and the count of "_"
    // stored for an empty field.
    std::size_t bytes;
    const char* blankLine;
};

// Forty entries from 15 to 600 seconds in steps of 15. A stored value n shows (n + 1) × 15
// seconds, so 3 shows 60秒.
std::vector<std::string> SetMissItems() {
    std::vector<std::string> items;
    for (int s = 15; s <= 600; s += 15)
        items.push_back(text::StrPrintf("%d秒", s));
    return items;
}

// Built once on the first call. Every ID listed here is laid out as a combo box by
// AccessCtrlTemplate, which Combo relies on.
const std::vector<ListField>& Lists() {
    using R = CARDDEV_REC;
    static const std::vector<ListField> lists{
        {P::IDC_MODE_SETTING, &R::MODE_SETTING, {"開始解除モード", "電気錠モード"}},
        {P::IDC_OUTPUT_MKBRK, &R::OUTPUT_MKBRK, {"ブレーク", "メーク"}},
        {P::IDC_INPUT_MKBRK, &R::INPUT_MKBRK, {"ブレーク", "メーク"}},
        {P::IDC_SETMISS, &R::SETMISS_MEIDO, SetMissItems()},
        {P::IDC_CARDERR, &R::CARDERR_TUHO_UMU, {"なし", "あり"}},
        {P::IDC_LEVEL,
         &R::TAIO_LEVEL,
         {"レベル０", "レベル１", "レベル２", "レベル３", "レベル４", "レベル５", "レベル６", "レベル７"}},
        {P::IDC_IDLE_DSP, &R::IDLE_DSPMODE, {"グラフィック", "テキスト"}},
        {P::IDC_AREA_DSP, &R::ERIA_DSP_SETTING, {"番号表示", "名称表示"}},
        {P::IDC_GRAPH_DSP,
         &R::GRAPH_DSP_SETTING,
         {"8エリア表示", "16エリア表示", "32エリア表示", "64エリア表示"}},
        {P::IDC_TAG, &R::TAG_SETTING, {"前タグ", "後タグ"}},
        {P::IDC_KAIJO_MODE, &R::KAIJO_OPE_MODE, {"タグ", "タグ＋暗証"}},
        {P::IDC_KEY_OFF_OUTPUT, &R::KEY_OFF_OUTPUT, {"なし", "あり"}},
        {P::IDC_KEY_OFF_MODE,
         &R::KEY_OFF_MODE,
         {"解錠操作無し", "タグ（解錠押下有り）", "タグ＋暗証（解錠押下有り）", "暗証（解錠押下有り）"}},
        {P::IDC_KEY_OFF_SEND, &R::KEY_OFF_SEND, {"なし", "あり"}},
    };
    return lists;
}

// The holdup number is listed here for loading, saving and the blank check, but its input is
// governed by holdup_'s numeric range rather than a byte limit.
const std::vector<TextField>& Texts() {
    using R = CARDDEV_REC;
    static const std::vector<TextField> texts{
        {P::IDC_IDLE_NAME, &R::IDLE_NAME, R::DSP_NAME_LEN, "アイドル名称\n"},
        {P::IDC_TEXT1, &R::TEXT1_NAME, R::DSP_NAME_LEN, "テキスト１名称\n"},
        {P::IDC_TEXT2, &R::TEXT2_NAME, R::DSP_NAME_LEN, "テキスト２名称\n"},
        {P::IDC_START_BTN, &R::START_BTN_NAME, R::BTN_NAME_LEN, "ボタン名称（開始）\n"},
        {P::IDC_STOP_BTN, &R::STOP_BTN_NAME, R::BTN_NAME_LEN, "ボタン名称（解除）\n"},
        {P::IDC_RETURN_BTN, &R::RETURN_BTN_NAME, R::BTN_NAME_LEN, "ボタン名称（戻る）\n"},
        {P::IDC_HOLDUP, &R::HOLDUP_NUMBER, R::HOLDUP_NUMBER_LEN, "ホールドアップ番号\n"},
    };
    return texts;
}

ui::DialogTemplate AccessCtrlTemplate(bool small) {
    using ui::ControlKind;
    namespace st = ui::style;
    ui::DialogTemplate t;
    t.id = 185;
    t.cx = 418;
    t.cy = 412;
    t.font = ui::FontDesc{"ＭＳ ゴシック", 10};
    t.style = ui::dialog_style::Child;
    auto add = [&t](int id, ControlKind kind, const char* text, int x, int y, int cx, int cy,
                    unsigned style = 0) {
        t.controls.push_back({id, kind, text, x, y, cx, cy, style});
    };
    add(-1, ControlKind::Label, "物件ＩＤ", 6, 7, 40, 12, st::CenterV);
    add(ids::IDC_TERM_ID, ControlKind::Label, "", 48, 5, 70, 14, st::Sunken | st::CenterV);
    add(-1, ControlKind::Label, "物件名称", 126, 7, 40, 12, st::CenterV);
    add(ids::IDC_TERM_NAME, ControlKind::Label, "", 168, 5, 244, 14, st::Sunken | st::CenterV);
    // One row of the two columns: a label and its field; row 0 at the top.
    auto row = [&add](bool right, int line, int labelId, const char* label, int id, ControlKind kind, int cx,
                      unsigned style = 0) {
        const int x = right ? 212 : 6;
        const int y = 26 + line * 16;
        // The left column's fields stand closer to their labels: "担当警備先" shows a short name of 24 bytes.
        const int labelWidth = right ? 94 : 78;
        add(labelId, ControlKind::Label, label, x, y + 1, labelWidth, 12, st::CenterV | style);
        // A combo box is given 160 units of height, any other field 14.
        add(id, kind, "", x + labelWidth + 2, y, cx, kind == ControlKind::ComboBox ? 160 : 14, style);
    };
    const auto combo = ControlKind::ComboBox;
    const auto edit = ControlKind::Edit;
    row(false, 0, -1, "担当警備先", P::IDC_MY_AREA, combo, 116);
    row(false, 1, -1, "アイドル名称", P::IDC_IDLE_NAME, edit, 116);
    row(false, 2, -1, "モード設定", P::IDC_MODE_SETTING, combo, 116);
    row(false, 3, -1, "開始解除出力形態", P::IDC_OUTPUT_MKBRK, combo, 116);
    row(false, 4, -1, "電気錠解錠入力形態", P::IDC_INPUT_MKBRK, combo, 116);
    // The small transmitter has no set-miss sound: its row goes and the next three move up.
    row(false, 5, P::IDC_SETMISS_LABEL, "セットミス鳴動時間", P::IDC_SETMISS, combo, 116,
        small ? st::Hidden : 0);
    const int up = small ? 1 : 0;
    row(false, 6 - up, P::IDC_HOLDUP_LABEL, "ホールドアップナンバ", P::IDC_HOLDUP, edit, 60);
    row(false, 7 - up, P::IDC_CARDERR_LABEL, "カードエラー通報有無", P::IDC_CARDERR, combo, 116);
    row(false, 8 - up, P::IDC_LEVEL_LABEL, "対応レベル", P::IDC_LEVEL, combo, 116);
    row(false, 9, -1, "アイドル表示", P::IDC_IDLE_DSP, combo, 116);
    row(false, 10, -1, "警備先表示", P::IDC_AREA_DSP, combo, 116);
    row(false, 11, -1, "グラフィック表示", P::IDC_GRAPH_DSP, combo, 116);
    row(true, 0, -1, "テキスト名称１", P::IDC_TEXT1, edit, 104);
    row(true, 1, -1, "テキスト名称２", P::IDC_TEXT2, edit, 104);
    row(true, 2, -1, "ボタン名称　開始", P::IDC_START_BTN, edit, 40);
    row(true, 3, -1, "　　　　　　解除", P::IDC_STOP_BTN, edit, 40);
    row(true, 4, -1, "　　　　　　戻る", P::IDC_RETURN_BTN, edit, 40);
    row(true, 5, -1, "タグ設定", P::IDC_TAG, combo, 104);
    row(true, 6, -1, "解除操作モード", P::IDC_KAIJO_MODE, combo, 104);
    row(true, 7, -1, "解除時電気錠出力", P::IDC_KEY_OFF_OUTPUT, combo, 104);
    row(true, 8, -1, "解錠操作モード", P::IDC_KEY_OFF_MODE, combo, 104);
    row(true, 9, -1, "電気錠解錠発報", P::IDC_KEY_OFF_SEND, combo, 104);
    add(P::IDC_GRID, ControlKind::Grid, "", 6, 222, 250, 156);
    add(P::IDC_ADD, ControlKind::Button, "ｱｸｾｽｺﾝﾄﾛｰﾗ追加", 316, 360, 98, 18);
    add(ids::IDC_SAVE, ControlKind::Button, "F2：保存", 4, 388, 70, 18);
    add(P::IDC_DELETE, ControlKind::Button, "F4：削除", 80, 388, 70, 18);
    add(ids::IDC_PRINT, ControlKind::Button, "F9：印刷", 156, 388, 70, 18);
    add(ids::IDC_HELP, ControlKind::Button, "F12：ﾍﾙﾌﾟ", 268, 388, 70, 18);
    add(ui::IDCANCEL, ControlKind::Button, "ESC：ｷｬﾝｾﾙ", 344, 388, 70, 18);
    return t;
}

// The template makes every ID passed here a combo box, so the cast is expected to succeed.
ui::ComboBox& Combo(const ui::Window& page, int id) {
    return *dynamic_cast<ui::ComboBox*>(page.GetDlgItem(id));
}

// Save stores an empty text as a run of "_", so Load shows such a stored value as empty again. An
// empty string is not a run and is shown as it is.
bool OnlyUnderscores(const std::string& s) {
    return !s.empty() && s.find_first_not_of('_') == std::string::npos;
}

// The guard destinations in the editor's cache.
int CachedGuards(int guardCount) {
    // Keeps the count inside the cache. With 10 cached entries, a count of 12 gives 10, and a
    // negative count gives 0.
    return std::clamp(guardCount, 0, static_cast<int>(GuardDestCache.size()));
}

}  // namespace

// The small or full layout is chosen once here, from the terminal's TUHO_MODE at construction.
CAccessCtrlPage::CAccessCtrlPage()
    : CEntryPage(AccessCtrlTemplate(editor::IsSmallMode(CurrentTerminal.TUHO_MODE)), kHelpNumber,
                 PrintKind::AccessController) {
    using namespace ui::key_flag;
    SetKeys({{ui::Key::F2, ids::IDC_SAVE, IfEnabled | Swallow | FocusButton},
             {ui::Key::F4, IDC_DELETE, IfEnabled | Swallow},
             {ui::Key::F9, ids::IDC_PRINT, IfEnabled | Swallow | FocusButton},
             {ui::Key::F12, ids::IDC_HELP, Swallow | FocusButton},
             {ui::Key::Escape, ui::IDCANCEL, Swallow},
             {ui::Key::Enter, ui::kFocusedButton}});
    // Every text, list, area selection and grid change marks the page modified, so the usual
    // save-changes question covers all inputs.
    for (const TextField& f : Texts())
        MapCommand(f.id, ui::Notify::Change, [this] { Changed(); });
    MapCommand(IDC_MY_AREA, ui::Notify::SelChange, [this] { Changed(); });
    for (const ListField& f : Lists())
        MapCommand(f.id, ui::Notify::SelChange, [this] { Changed(); });
    MapGridEvent(IDC_GRID, ui::GridEvent::ButtonClicked, [this](ui::GridEventArgs&) { Changed(); });
    MapGridEvent(IDC_GRID, ui::GridEvent::CellChanged, [this](ui::GridEventArgs&) { Changed(); });
    MapCommand(IDC_ADD, ui::Notify::Clicked, [this] { OnAdd(); });
    MapCommand(IDC_DELETE, ui::Notify::Clicked, [this] { OnDelete(); });
}

// holdup_ is bound to the holdup edit only on the loading pass; saving reads the field through
// GetDlgItemText instead.
void CAccessCtrlPage::DoDataExchange(bool saving) {
    if (!saving)
        holdup_.Attach(*this, IDC_HOLDUP);
}

// 0 stands for a controller not yet stored; Save replaces it with the taken number once the row is
// written.
int CAccessCtrlPage::Number() const {
    return EntryNumber;
}

int CAccessCtrlPage::Limit() const {
    return editor::AccessCtrlLimit(CurrentTerminal.TUHO_MODE);
}

bool CAccessCtrlPage::OnInitDialog() {
    const ui::FillGuard fill(*this);
    ShowTerminalHeader();
    // The holdup edit is skipped: it gets no byte limit or IME mode, and its input is bounded by
    // holdup_'s range below.
    for (const TextField& f : Texts())
        if (f.id != IDC_HOLDUP) {
            dynamic_cast<ui::Edit*>(GetDlgItem(f.id))->SetLimitText(static_cast<int>(f.bytes));
            dynamic_cast<ui::Edit*>(GetDlgItem(f.id))->SetImeMode(true);
        }
    // Eight decimal digits at most.
    holdup_.SetRange(0, 99999999, false);
    for (const ListField& f : Lists())
        for (const std::string& item : f.items)
            Combo(*this, f.id).AddString(item);
    ui::CSpreadSheet& grid = *grid_;
    editor::StandardGridLook(grid);
    // Column 0 is hidden. Column 1 shows the tenant ID, column 2 a check box captioned with the
    // destination's short name, and column 3 the display check. Row 0 is the header.
    grid.SetColumnCount(3);
    grid.SetHeaderRowCount(1);
    grid.SetRowHeight(0, 22.0);
    grid.SelectColumn(0);
    grid.SelectRow(-1);
    grid.SetColumnHidden(true);
    grid.SetColumnWidth(1, 12.0);
    grid.SetColumnWidth(2, 26.0);  // a check box and a short name of 24 bytes
    grid.SetColumnWidth(3, 5.0);
    grid.SetCellText(1, 0, "テナント\r\nID");
    grid.SetCellText(2, 0, "対応警備先");
    grid.SetCellText(3, 0, "表示\r\n有無");
    // Counted from the configuration as it stands, and compared with Limit() to enable Add.
    ctrlCount_ =
        editor::CountConfiguredDevices(DeviceConfig, static_cast<int>(editor::DeviceKind::AccessCtrl));
    Load();
    // A row that failed to read leaves the page showing only, so nothing read partly can be saved
    // back.
    if (IsViewOnly() || !read_)
        LockInputs();
    SetModified(false);
    return false;
}

// Print, Help and Cancel are not touched here.
void CAccessCtrlPage::LockInputs() {
    for (const int id : std::initializer_list<int>{IDC_ADD, IDC_DELETE, ids::IDC_SAVE, IDC_MY_AREA})
        EnableDlgItem(id, false);
    for (const TextField& f : Texts())
        EnableDlgItem(f.id, false);
    for (const ListField& f : Lists())
        EnableDlgItem(f.id, false);
    editor::LockWholeGrid(*grid_);
}

// Add is enabled and then disabled again once the count reaches the limit. With a limit of 4 and 4
// controllers, Add stays off.
void CAccessCtrlPage::SetButtons() {
    if (IsViewOnly())
        return;
    for (const int id : std::initializer_list<int>{ids::IDC_SAVE, IDC_ADD, IDC_DELETE, ids::IDC_PRINT})
        EnableDlgItem(id, true);
    if (ctrlCount_ >= Limit())
        EnableDlgItem(IDC_ADD, false);
}

void CAccessCtrlPage::Load() {
    const ui::FillGuard fill(*this);
    SetButtons();
    // Cleared first, so that nothing of the previously shown controller survives a failed read.
    rec_ = CARDDEV_REC{};
    if (Number() > 0) {
        rec_.TERM_ID = CurrentTerminal.TERM_ID;
        rec_.ERIA_IDX = static_cast<std::uint8_t>(Number());
        if (CCardDevTable().ReadRecord(&rec_) != 1) {
            // A record that was not read must never be written over the stored one: the page only shows.
            read_ = false;
            ui::MessageBox(this, "アクセスコントローラ情報テーブルの読み込みに失敗しました。", "更新",
                           ui::mb::Ok | ui::mb::IconError);
            return;
        }
    } else {
        for (const int id : std::initializer_list<int>{IDC_ADD, IDC_DELETE, ids::IDC_PRINT})
            EnableDlgItem(id, false);
        CCardDevTable().InitRecord(&rec_);
        rec_.TERM_ID = CurrentTerminal.TERM_ID;
    }
    const int guards = CachedGuards(GuardCount);
    myArea_->ResetContent();
    // Item 0 is the blank choice, and item i + 1 is cache entry i. Save reverses this, so
    // selection 0 stores 0.
    myArea_->AddString("");
    int selected = 0;
    for (int i = 0; i < guards; ++i) {
        const KEIBISAKI_REC& g = GuardDestCache[static_cast<std::size_t>(i)];
        myArea_->AddString(g.KEIBISAKI_RNAME);
        // A stored MYERIA_NO of 3 matches the entry whose KEIBISAKI_NO is "03" and selects it. A
        // stored 0 always leaves the blank selected.
        if (text::AtoI(g.KEIBISAKI_NO) == rec_.MYERIA_NO && rec_.MYERIA_NO != 0)
            selected = i + 1;
    }
    myArea_->SetCurSel(selected);
    for (const TextField& f : Texts()) {
        const std::string& stored = rec_.*f.field;
        SetDlgItemText(f.id, OnlyUnderscores(stored) ? std::string() : stored);
    }
    // "暗証" alone unlocks only the first controller of the small transmitter.
    const int number = Number() > 0 ? Number() : editor::FindFreeAccessCtrlNo(DeviceConfig);
    const bool pinOnly = editor::IsSmallMode(CurrentTerminal.TUHO_MODE) && number == 1;
    // The same combo is reused across loads, so the third entry is added or removed to match. This
    // runs before the list loop, so a stored value of 2 can be selected.
    if (pinOnly && kaijoMode_->GetCount() < 3)
        kaijoMode_->AddString(kPinOnly);
    if (!pinOnly && kaijoMode_->GetCount() >= 3)
        kaijoMode_->DeleteString(2);
    for (const ListField& f : Lists()) {
        ui::ComboBox& combo = Combo(*this, f.id);
        const int value = rec_.*f.field;
        combo.SetCurSel(value < combo.GetCount() ? value : -1);
    }
    ui::CSpreadSheet& grid = *grid_;
    grid.SetRowCount(guards);
    // Grid row r shows cache entry r − 1, the same pairing Save uses. A destination number n reads
    // the flags at index n − 1, so "05" reads index 4. Numbers outside 1 to kEria show both checks
    // cleared.
    for (int r = 1; r <= guards; ++r) {
        const KEIBISAKI_REC& g = GuardDestCache[static_cast<std::size_t>(r - 1)];
        const int n = text::AtoI(g.KEIBISAKI_NO);
        const bool inRange = n >= 1 && n <= static_cast<int>(CARDDEV_REC::kEria);
        grid.SetCellText(1, r, g.TENANTO_ID);
        grid.SelectRow(r);
        grid.SelectColumn(1);
        grid.SetLocked(true);
        grid.SelectColumn(2);
        grid.SetCellKind(ui::CellKind::CheckBox);
        grid.SetCheckCaption(g.KEIBISAKI_RNAME);
        grid.SelectColumn(3);
        grid.SetCellKind(ui::CellKind::CheckBox);
        grid.SetCellText(2, r, inRange && rec_.TAIO_ERIANO[static_cast<std::size_t>(n - 1)] == 1 ? "1" : "0");
        grid.SetCellText(3, r, inRange && rec_.WAITDSP_UMU[static_cast<std::size_t>(n - 1)] == 1 ? "1" : "0");
    }
}

// Returns 0 when no text field is empty, 1 when the operator agrees to save anyway and −1 when
// they decline. The question lists each empty field on its own line.
int CAccessCtrlPage::CheckBlankFields() {
    std::string message = "未入力項目がありますが、保存しますか？\n\n";
    bool any = false;
    for (const TextField& f : Texts())
        if (GetDlgItemText(f.id).empty()) {
            message += f.blankLine;
            any = true;
        }
    if (!any)
        return 0;
    return ui::MessageBox(this, message, "確認", ui::mb::YesNo | ui::mb::IconQuestion) == ui::IDYES ? 1 : -1;
}

int CAccessCtrlPage::Save(int saveMode) {
    // A page whose row failed to read never writes.
    if (!read_)
        return 0;
    // Fields the page does not show (the lock input form, the read and write stamps) keep their stored
    // values.
    CARDDEV_REC rec = rec_;
    rec.TERM_ID = CurrentTerminal.TERM_ID;
    const bool isNew = Number() == 0;
    // A new controller takes its number in the save's transaction (WriteRow).
    if (Number() > static_cast<int>(CARDDEV_REC::kEria)) {
        editor::LimitBox(this, editor::AccessCtrlFullText(CurrentTerminal.TUHO_MODE));
        return 0;
    }
    // For a new controller this is 0 until WriteRow takes a number.
    rec.ERIA_IDX = static_cast<std::uint8_t>(Number());
    const int blank = CheckBlankFields();
    if (blank == -1)
        return 0;
    // The plain confirmation is asked only on a key save and only when the blank-field question
    // was not already shown.
    if (blank == 0 && saveMode == kSaveByKey &&
        ui::MessageBox(this, "更新します。よろしいですか？", "更新", ui::mb::YesNo | ui::mb::IconQuestion) !=
            ui::IDYES)
        return 0;
    rec.UPDATE = FormatNowCompact();
    const int area = myArea_->GetCurSel();
    rec.MYERIA_NO = area <= 0 ? 0
                              : static_cast<std::uint8_t>(text::AtoI(
                                    GuardDestCache[static_cast<std::size_t>(area - 1)].KEIBISAKI_NO));
    for (const TextField& f : Texts()) {
        const std::string typed = GetDlgItemText(f.id);
        // An empty field is stored as f.bytes underscores. A typed text is cut to f.bytes on a
        // character boundary.
        rec.*f.field = typed.empty() ? std::string(f.bytes, '_') : text::Cp932Truncate(typed, f.bytes);
    }
    for (const ListField& f : Lists())
        rec.*f.field = static_cast<std::uint8_t>(std::max(0, Combo(*this, f.id).GetCurSel()));
    // Both flag arrays are cleared first, so destinations not in the grid, or with numbers outside
    // 1 to kEria, end up unset.
    rec.TAIO_ERIANO.fill(0);
    rec.WAITDSP_UMU.fill(0);
    ui::CSpreadSheet& grid = *grid_;
    // Editing is ended before the cells are read.
    grid.SetEditing(false);
    for (int r = 1; r <= grid.GetRowCount(); ++r) {
        const int g = text::AtoI(GuardDestCache[static_cast<std::size_t>(r - 1)].KEIBISAKI_NO);
        if (g < 1 || g > static_cast<int>(CARDDEV_REC::kEria))
            continue;
        rec.TAIO_ERIANO[static_cast<std::size_t>(g - 1)] = grid.GetCellText(2, r) == "1" ? 1 : 0;
        rec.WAITDSP_UMU[static_cast<std::size_t>(g - 1)] = grid.GetCellText(3, r) == "1" ? 1 : 0;
    }
    // For a new controller, WriteRow sets rec.ERIA_IDX to the number it took.
    if (!WriteRow(rec, isNew))
        return 0;
    rec_ = rec;
    if (isNew) {
        // From here on the page edits the stored controller under its new number.
        EntryNumber = rec.ERIA_IDX;
        // The controllers as the configuration now holds them, another operator's included.
        ctrlCount_ =
            editor::CountConfiguredDevices(DeviceConfig, static_cast<int>(editor::DeviceKind::AccessCtrl));
        PostToEditor(WM_ACCESSCTRL_SAVED, static_cast<ui::WParam>(rec.ERIA_IDX), saveMode);
    }
    SetButtons();
    SetModified(false);
    return 1;
}

bool CAccessCtrlPage::WriteRow(CARDDEV_REC& rec, bool isNew) {
    // The text depends on the terminal mode, so the failure is built per call. It holds c_str() of
    // this string, which lives until Write returns.
    const std::string fullText = editor::AccessCtrlFullText(CurrentTerminal.TUHO_MODE);
    const Failure full{fullText.c_str(), "確認", ui::mb::Ok, ui::mb::IconQuestion};
    return Write(rec.UPDATE, kRowWriteFailed, [&]() -> const Failure* {
        if (isNew) {
            // Taken inside the bundled write, so a number is claimed only together with its row
            // and its configuration flag.
            const int n = editor::TakeDeviceNumber(editor::DeviceKind::AccessCtrl, Limit());
            if (n == editor::kListFull)
                return &full;
            if (n < 0)
                return &kConfigFailed;
            rec.ERIA_IDX = static_cast<std::uint8_t>(n);
        }
        const CCardDevTable table;
        if ((isNew ? table.InsertRecord(&rec) : table.UpdateRecord(&rec)) != 1)
            return &kRowWriteFailed;
        // Controller numbers start at 1, so controller 1 sets flag index 0.
        return UpdateFlag(static_cast<std::size_t>(rec.ERIA_IDX - 1), 1, rec.UPDATE) ? nullptr
                                                                                     : &kConfigFailed;
    });
}

// Changes the device configuration as it is read inside the update. The written result is kept in
// written_ only on success, and Write copies it to DeviceConfig once the whole unit has succeeded.
bool CAccessCtrlPage::UpdateFlag(std::size_t i, std::uint8_t present, const std::string& stamp) {
    TERMCONSTRUCT_REC written;
    const bool done = editor::UpdateDeviceConfig(
        [&](TERMCONSTRUCT_REC& config) {
            config.CARDREADER_UMU[i] = present;
            config.CARDREADER_KIND[i] = 0;
        },
        stamp, &written);
    if (done)
        written_ = written;
    return done;
}

bool CAccessCtrlPage::Write(const std::string& stamp, const Failure& thrown,
                            const std::function<const Failure*()>& writes) {
    // The row, the controller's flag in the device configuration (read as it stands, so that what the other
    // pages wrote there stays) and the item stamp stand or fall together.
    const Failure* failure = nullptr;
    // WriteWithItemStamp returns null on success, a writer step's failure text, the thrown text,
    // or some other text.
    const char* text = editor::WriteWithItemStamp(
        kItemAccessCtrl, stamp,
        [&]() -> const char* {
            failure = writes();
            return failure == nullptr ? nullptr : failure->text;
        },
        thrown.text);
    if (text == nullptr) {
        DeviceConfig = written_;
        return true;
    }
    // No writer step failed. Matching the exact thrown pointer means an sql error; any other text
    // means the item stamp could not be written.
    if (failure == nullptr)
        failure = text == thrown.text ? &thrown : &kStampFailed;
    ui::MessageBox(this, failure->text, failure->caption, failure->buttons | failure->icon);
    return false;
}

void CAccessCtrlPage::OnAdd() {
    AddEntry(ctrlCount_ >= Limit(), editor::AccessCtrlFullText(CurrentTerminal.TUHO_MODE), WM_ACCESSCTRL_ADD);
}

void CAccessCtrlPage::OnDelete() {
    // Only a stored controller (1 to kEria) can be deleted; a new page does nothing.
    const int n = Number();
    if (n < 1 || n > static_cast<int>(CARDDEV_REC::kEria))
        return;
    // DefaultButton2 makes No the default answer.
    if (ui::MessageBox(this, "アクセスコントローラを削除します。よろしいですか？", "確認",
                       ui::mb::YesNo | ui::mb::IconQuestion | ui::mb::DefaultButton2) != ui::IDYES)
        return;
    // The row and the configuration flag go together, so that no controller is left half removed.
    const std::string stamp = FormatNowCompact();
    const bool deleted = Write(stamp, kRowDeleteFailed, [&]() -> const Failure* {
        CARDDEV_REC rec = rec_;
        rec.TERM_ID = CurrentTerminal.TERM_ID;
        rec.ERIA_IDX = static_cast<std::uint8_t>(n);
        if (CCardDevTable().DeleteRecord(&rec) != 1)
            return &kRowDeleteFailed;
        return UpdateFlag(static_cast<std::size_t>(n - 1), 0, stamp) ? nullptr : &kConfigFailed;
    });
    if (!deleted)
        return;
    // The page now shows a controller that no longer exists, so Save, Delete and Print go off. One
    // slot is freed, so Add is enabled again.
    for (const int id : std::initializer_list<int>{ids::IDC_SAVE, IDC_DELETE, ids::IDC_PRINT})
        EnableDlgItem(id, false);
    PostToEditor(WM_ACCESSCTRL_DELETED);
    --ctrlCount_;
    EnableDlgItem(IDC_ADD, true);
    SetModified(false);
}

void CAccessCtrlPage::OnPrint() {
    PrintRequest req;
    req.PRINT_KIND = PrintKind::AccessController;
    req.TERM_ID = CurrentTerminal.TERM_ID;
    req.TERM_NAME = CurrentTerminal.TERM_NAME;
    req.TENANTO_ID = CurrentTerminal.TENANTO_ID;
    req.TUHO_MODE = CurrentTerminal.TUHO_MODE;
    // 0 for a controller not yet saved.
    req.DEVICE_NO = Number();
    PrintByKind(this, req);
}
