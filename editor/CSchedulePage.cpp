/*
 * Edits the terminal's schedule record through a use combo box and two pattern tabs, plugged into
 * CRecordPageBase through its overrides. ReadStored loads the record keyed by the current terminal
 * into stored_, and FillControls spreads it over the combo and both tabs. Collect rebuilds
 * working_ from stored_ plus the controls and returns the code from editor::CheckSchedule.
 * ShowCheckError reports a code and brings up the tab holding the error, WriteWorking writes
 * working_, and AcceptWorking makes it the stored copy. currentTab_ records the visible tab and is
 * shared by SelectTab, ShowCheckError and the key handling.
 */
#include "editor/CSchedulePage.h"

#include "core/AppState.h"
#include "core/ControlIds.h"
#include "db/TermList.h"
#include "editor/ScheduleRules.h"
#include "platform/ui/MessageBox.h"
#include "print/PrintRequest.h"

namespace {

constexpr int kHelpNumber = 35;
// Registration item "簡易スケジュール".
constexpr int kItemSchedule = 15;

ui::DialogTemplate ScheduleTemplate() {
    using ui::ControlKind;
    namespace st = ui::style;
    using P = CSchedulePage;
    ui::DialogTemplate t;
    t.id = 231;
    t.cx = 418;
    t.cy = 412;
    t.font = ui::FontDesc{"ＭＳ ゴシック", 10};
    t.style = ui::dialog_style::Child;
    t.controls = {
        {-1, ControlKind::Label, "物件ＩＤ", 6, 6, 40, 12, st::CenterV},
        {ids::IDC_TERM_ID, ControlKind::Label, "", 48, 5, 70, 14, st::Sunken | st::CenterV},
        {-1, ControlKind::Label, "物件名称", 126, 6, 40, 12, st::CenterV},
        {ids::IDC_TERM_NAME, ControlKind::Label, "", 168, 5, 244, 14, st::Sunken | st::CenterV},
        {-1, ControlKind::Label, "スケジュール機能有無", 6, 25, 90, 12, st::CenterV},
        {P::IDC_SCHEDULE_USE, ControlKind::ComboBox, "", 98, 24, 80, 80, 0},
        {P::IDC_TABS, ControlKind::Tab, "", 4, 42, 410, 340, 0},
        {ids::IDC_SAVE, ControlKind::Button, "F2：保存", 4, 388, 70, 18, 0},
        {ids::IDC_PRINT, ControlKind::Button, "F9：印刷", 80, 388, 70, 18, 0},
        {ids::IDC_HELP, ControlKind::Button, "F12：ﾍﾙﾌﾟ", 268, 388, 70, 18, 0},
        {ui::IDCANCEL, ControlKind::Button, "ESC：ｷｬﾝｾﾙ", 344, 388, 70, 18, 0},
    };
    return t;
}

}  // namespace

CSchedulePage::CSchedulePage()
    : CRecordPageBase(
          ScheduleTemplate(), kHelpNumber, PrintKind::Schedule, {kItemSchedule},
          {"スケジュール情報の読込みに失敗しました。", "スケジュール情報の更新に失敗しました。"}) {
    // A forward value of 1 puts the focus on the save button; any other value puts it on the use
    // combo box.
    MapMessage(WM_PAGE_FOCUS, [this](ui::WParam forward, ui::LParam) {
        GotoDlgCtrl(forward == 1 ? ids::IDC_SAVE : static_cast<int>(IDC_SCHEDULE_USE));
        return 0;
    });
    SetFirstField(IDC_SCHEDULE_USE);
    // A tab change goes through SelectTab, which hides the other page and shows the chosen one.
    MapCommand(IDC_TABS, ui::Notify::SelChange, [this] { SelectTab(tabs_->GetCurSel()); });
}

void CSchedulePage::SetupControls() {
    // The combo index is converted to and from SCHEDULE_UMU by editor::ScheduleUseToIndex and
    // ScheduleIndexToUse, so these items must stay in the order those functions expect.
    for (const char* item : {"なし", "ＯＲ１", "ＯＲ１・２"})
        use_->AddString(item);
    tabs_->InsertItem(0, "曜日パターン");
    tabs_->InsertItem(1, "特定日パターン");
    // Both pages are created over the same display rectangle, so switching tabs only toggles their
    // visibility.
    const ui::Rect area = tabs_->GetDisplayRect();
    for (CPatternTabPage* tab :
         {static_cast<CPatternTabPage*>(&weekdays_), static_cast<CPatternTabPage*>(&specialDays_)}) {
        tab->Create(this);
        tab->MoveWindow(area);
    }
    weekdays_.ShowWindow(true);
    specialDays_.ShowWindow(false);
    tabs_->SetCurSel(0);
    // currentTab_ must match the visible page: if it were 1 here, a later SelectTab(1) would
    // return early and the special-day page would never show.
    currentTab_ = 0;
}

void CSchedulePage::DestroyWindow() {
    // The IsWindow check skips a page whose window was never created or is already gone.
    for (CPatternTabPage* tab :
         {static_cast<CPatternTabPage*>(&weekdays_), static_cast<CPatternTabPage*>(&specialDays_)})
        if (tab->IsWindow())
            tab->DestroyWindow();
    CRecordPageBase::DestroyWindow();
}

bool CSchedulePage::ReadStored() {
    // The record is reset before the key is set, so no field from an earlier read survives; only a
    // return of 1 from ReadRecord counts as success.
    stored_ = SCHEDULE_REC{};
    stored_.TERM_ID = CurrentTerminal.TERM_ID;
    return CScheduleTable().ReadRecord(&stored_) == 1;
}

void CSchedulePage::FillControls() {
    use_->SetCurSel(editor::ScheduleUseToIndex(stored_.SCHEDULE_UMU));
    weekdays_.FillFromRecord(stored_);
    specialDays_.FillFromRecord(stored_);
}

int CSchedulePage::Collect() {
    // Starting from stored_ means any field that the combo and the tabs do not write keeps its
    // stored value.
    working_ = stored_;
    working_.SCHEDULE_UMU = editor::ScheduleIndexToUse(use_->GetCurSel());
    // The weekday tab's return value feeds CheckSchedule; the special-day tab's return value is
    // not used.
    const int weekdayCode = weekdays_.CollectToRecord(working_);
    specialDays_.CollectToRecord(working_);
    return editor::CheckSchedule(working_, weekdayCode);
}

bool CSchedulePage::Differs() const {
    return editor::ScheduleDiffers(working_, stored_);
}

void CSchedulePage::ShowCheckError(int code) {
    const char* text = editor::ScheduleCheckText(code);
    // With no text for the code, neither a message nor a tab change happens.
    if (text == nullptr)
        return;
    ui::MessageBox(this, text, "更新", ui::mb::Ok | ui::mb::IconError);
    // The tab of the pattern in error comes into view.
    const bool specialDayPattern = code > 500;
    if (specialDayPattern && currentTab_ == 0) {
        tabs_->SetCurSel(1);
        SelectTab(1);
    } else if (!specialDayPattern && currentTab_ == 1) {
        tabs_->SetCurSel(0);
        SelectTab(0);
    }
}

bool CSchedulePage::WriteWorking() {
    return CScheduleTable().WriteRecord(&working_) == 1;
}

void CSchedulePage::DisableEditing() {
    EnableDlgItem(IDC_SCHEDULE_USE, false);
    weekdays_.DisableAll();
    specialDays_.DisableAll();
}

void CSchedulePage::SelectTab(int index) {
    // An index outside 0 and 1, or the tab already shown, is ignored, so repeated calls do
    // nothing.
    if (index < 0 || index > 1 || index == currentTab_)
        return;
    currentTab_ = index;
    // With two tabs, 1 - index is always the other one.
    Tab(1 - index).ShowWindow(false);
    Tab(index).ShowWindow(true);
}

bool CSchedulePage::PreTranslateMessage(const ui::KeyMessage& message) {
    // Into the tab from the list and back from the save button; the rest of the cycle is the base's.
    const bool tab = MovesAsTab(message);
    if (tab && message.focusId == IDC_SCHEDULE_USE && !message.shift) {
        Tab(currentTab_).FocusFirst();
        return true;
    }
    if (tab && message.focusId == ids::IDC_SAVE && message.shift) {
        Tab(currentTab_).FocusLast();
        return true;
    }
    return CRecordPageBase::PreTranslateMessage(message);
}
