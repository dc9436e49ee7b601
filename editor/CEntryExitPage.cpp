/*
 * Edits the sending part of the current terminal's entry/exit record: whether the function is on,
 * FTP or mail, which of five mail addresses get the report, and the send time. stored_ holds the
 * record as ReadStored read it, and FillControls shows that record. Collect rebuilds working_ from
 * the controls on top of a copy of stored_ and returns a check code. Differs compares the two
 * records on the page's own fields only, and WriteWorking writes working_ before AcceptWorking
 * makes it the new stored_. The five address choices are kept as '1'/'0' characters at the front
 * of SEND_ADDRESS.
 */
#include "editor/CEntryExitPage.h"

#include "core/AppState.h"
#include "core/ControlIds.h"
#include "db/TermList.h"
#include "editor/ScheduleRules.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/MessageBox.h"
#include "print/PrintRequest.h"

namespace {

using P = CEntryExitPage;
constexpr int kHelpNumber = 37;
// Registration item "簡易入退設定".
constexpr int kItemEntryExit = 17;
// These are the check codes Collect returns and ShowCheckError turns into messages; 0 means the
// entries passed.
constexpr int kTooManyAddresses = 101;
constexpr int kNoSendTime = 102;

// Builds the page layout in dialog units. The check boxes take IDC_ADDRESS1 to IDC_ADDRESS1 + 4
// (1246 to 1250), which ends just below IDC_SEND_TIME (1251), and kNumbers holds five labels, so
// kAddresses cannot grow without new ids and labels.
ui::DialogTemplate EntryExitTemplate() {
    using ui::ControlKind;
    namespace st = ui::style;
    ui::DialogTemplate t;
    t.id = 233;
    t.cx = 418;
    t.cy = 412;
    t.font = ui::FontDesc{"ＭＳ ゴシック", 10};
    t.style = ui::dialog_style::Child;
    auto add = [&t](int id, ControlKind kind, const char* text, int x, int y, int cx, int cy,
                    unsigned style = 0) {
        t.controls.push_back({id, kind, text, x, y, cx, cy, style});
    };
    add(-1, ControlKind::Label, "物件ＩＤ", 6, 6, 40, 12, st::CenterV);
    add(ids::IDC_TERM_ID, ControlKind::Label, "", 48, 5, 70, 14, st::Sunken | st::CenterV);
    add(-1, ControlKind::Label, "物件名称", 126, 6, 40, 12, st::CenterV);
    add(ids::IDC_TERM_NAME, ControlKind::Label, "", 168, 5, 244, 14, st::Sunken | st::CenterV);
    add(-1, ControlKind::GroupBox, "簡易入退設定", 4, 24, 300, 140);
    add(-1, ControlKind::Label, "簡易入退有無", 12, 38, 80, 12, st::CenterV);
    add(P::IDC_INOUT_UMU, ControlKind::ComboBox, "", 96, 37, 60, 80);
    add(-1, ControlKind::Label, "入退転送方法", 12, 56, 80, 12, st::CenterV);
    add(P::IDC_SEND_TYPE, ControlKind::ComboBox, "", 96, 55, 60, 80);
    add(-1, ControlKind::GroupBox, "メールアドレス選択", 12, 74, 284, 50);
    add(-1, ControlKind::Label, "通報番号", 18, 88, 50, 12, st::CenterV);
    add(-1, ControlKind::Label, "通報有無", 18, 104, 50, 12, st::CenterV);
    static const char* const kNumbers[] = {"01", "02", "03", "04", "05"};
    for (int k = 0; k < P::kAddresses; ++k) {
        // Boxes sit 30 units apart from x 74: for k = 2 the label "03" is at 134 and its check box
        // at 141.
        const int x = 74 + k * 30;
        add(-1, ControlKind::Label, kNumbers[k], x, 88, 24, 12, st::Center | st::CenterV);
        add(P::IDC_ADDRESS1 + k, ControlKind::CheckBox, "", x + 7, 104, 12, 12);
    }
    add(-1, ControlKind::Label, "送信時間設定", 12, 136, 80, 12, st::CenterV);
    add(P::IDC_SEND_TIME, ControlKind::Edit, "", 96, 135, 48, 13, st::Center);
    add(ids::IDC_SAVE, ControlKind::Button, "F2：保存", 4, 388, 70, 18);
    add(ids::IDC_PRINT, ControlKind::Button, "F9：印刷", 80, 388, 70, 18);
    add(ids::IDC_HELP, ControlKind::Button, "F12：ﾍﾙﾌﾟ", 268, 388, 70, 18);
    add(ui::IDCANCEL, ControlKind::Button, "ESC：ｷｬﾝｾﾙ", 344, 388, 70, 18);
    return t;
}

ui::ComboBox& Combo(const ui::Window& w, int id) {
    return *dynamic_cast<ui::ComboBox*>(w.GetDlgItem(id));
}

// The first five flag characters of SEND_ADDRESS, padded with "0" where the stored text is shorter.
std::string Flags(const std::string& sendAddress) {
    // For "10", substr keeps "10" and resize pads it to "10000"; for "1101100000", substr alone
    // gives "11011".
    std::string flags = sendAddress.substr(0, P::kAddresses);
    flags.resize(P::kAddresses, '0');
    return flags;
}

}  // namespace

CEntryExitPage::CEntryExitPage()
    : CRecordPageBase(EntryExitTemplate(), kHelpNumber, PrintKind::EntryExit, {kItemEntryExit},
                      {"簡易入退情報の読込みに失敗しました。", "簡易入退情報の更新に失敗しました。"}) {
    SetFirstField(IDC_INOUT_UMU);
}

// The time edit is bound to its control only on the loading pass; the saving pass does nothing
// here, since Collect reads the values itself.
void CEntryExitPage::DoDataExchange(bool saving) {
    if (!saving)
        sendTime_.Attach(*this, IDC_SEND_TIME);
}

void CEntryExitPage::SetupControls() {
    // The item positions are the stored values: INOUT_UMU 0 is none and 1 is on, and SEND_TYPE 0
    // is FTP and 1 is mail. FillControls and Collect pass them straight through as the selection
    // index.
    for (const char* item : {"なし", "あり"})
        Combo(*this, IDC_INOUT_UMU).AddString(item);
    for (const char* item : {"FTP", "メール"})
        Combo(*this, IDC_SEND_TYPE).AddString(item);
    sendTime_.InitMask();
}

bool CEntryExitPage::ReadStored() {
    // Starting from an empty record with only the terminal id as key keeps any earlier read from
    // showing through; only a result of 1 counts as read.
    stored_ = NYUTAI_REC{};
    stored_.TERM_ID = CurrentTerminal.TERM_ID;
    return CNyutaiTable().ReadRecord(&stored_) == 1;
}

void CEntryExitPage::FillControls() {
    Combo(*this, IDC_INOUT_UMU).SetCurSel(stored_.INOUT_UMU);
    Combo(*this, IDC_SEND_TYPE).SetCurSel(stored_.SEND_TYPE);
    const std::string flags = Flags(stored_.SEND_ADDRESS);
    for (int k = 0; k < kAddresses; ++k)
        CheckDlgButton(IDC_ADDRESS1 + k, flags[static_cast<std::size_t>(k)] == '1');
    sendTime_.SetTime(stored_.SEND_TIME);
}

int CEntryExitPage::Collect() {
    // Copying stored_ first keeps every field the page does not edit, including SEND_ADDRESS past
    // its fifth character, in the record WriteWorking writes.
    working_ = stored_;
    working_.INOUT_UMU = Combo(*this, IDC_INOUT_UMU).GetCurSel();
    working_.SEND_TYPE = Combo(*this, IDC_SEND_TYPE).GetCurSel();
    // Characters 6 to 20 are written back as read.
    std::string& address = working_.SEND_ADDRESS;
    // A short string is padded so the five writes below stay in range; "1" becomes "10000" before
    // the boxes are copied in.
    if (address.size() < kAddresses)
        address.resize(kAddresses, '0');
    int ticked = 0;
    for (int k = 0; k < kAddresses; ++k) {
        const bool on = IsDlgButtonChecked(IDC_ADDRESS1 + k);
        address[static_cast<std::size_t>(k)] = on ? '1' : '0';
        ticked += on ? 1 : 0;
    }
    working_.SEND_TIME = sendTime_.GetTime();
    // working_ is fully built before any code is returned. The limit is checked before the time,
    // so with three boxes ticked and no time set only the limit message appears.
    if (ticked > kMaxAddresses)
        return kTooManyAddresses;
    // A half-typed time is no time; an empty one is refused only while the function is on.
    const editor::Masked time = editor::ClassifyTime(working_.SEND_TIME);
    if (time == editor::Masked::Invalid || (time == editor::Masked::Empty && working_.INOUT_UMU == 1))
        return kNoSendTime;
    return 0;
}

bool CEntryExitPage::Differs() const {
    // Only the first five address flags count, so a stored "1" and a working "10000" compare equal
    // and the page is not seen as changed.
    return working_.INOUT_UMU != stored_.INOUT_UMU || working_.SEND_TYPE != stored_.SEND_TYPE ||
           Flags(working_.SEND_ADDRESS) != Flags(stored_.SEND_ADDRESS) ||
           working_.SEND_TIME != stored_.SEND_TIME;
}

void CEntryExitPage::ShowCheckError(int code) {
    // Any other code shows no message.
    const char* text = code == kTooManyAddresses ? "選択数が上限を超えています。（上限数２）"
                       : code == kNoSendTime     ? "送信時間が設定されていません。"
                                                 : nullptr;
    if (text != nullptr)
        ui::MessageBox(this, text, "更新", ui::mb::Ok | ui::mb::IconError);
}

bool CEntryExitPage::WriteWorking() {
    // Only a result of 1 from WriteSendPart counts as written.
    return CNyutaiTable().WriteSendPart(&working_) == 1;
}

void CEntryExitPage::DisableEditing() {
    // Disables both combos, the time edit and all five boxes; the buttons are left as they are.
    for (const int id :
         {static_cast<int>(IDC_INOUT_UMU), static_cast<int>(IDC_SEND_TYPE), static_cast<int>(IDC_SEND_TIME)})
        EnableDlgItem(id, false);
    for (int k = 0; k < kAddresses; ++k)
        EnableDlgItem(IDC_ADDRESS1 + k, false);
}
