// The two tabs of the weekly schedule page: the weekday patterns 1 to 3 with the weekdays each runs on, and
// the special-day patterns 1 and 2. Each pattern has a guard link and four steps, each a time and the states
// of outputs 1 and 2 (output 3 is shown but not used). The tabs hold no data of their own: the schedule page
// has them show a record and copy their controls back into one.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "core/EditControls.h"
#include "db/tables/CScheduleTable.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/UiTypes.h"

// From a tab to the schedule page: the focus leaves the tab forward (wParam 1, to the save button) or back
// (0, to the schedule on/off list).
inline constexpr unsigned WM_PAGE_FOCUS = ui::kAppMessageBase + 210;

// One pattern's controls on its tab.
struct PatternControls {
    std::size_t pattern;  // index into SCHEDULE_REC::PATTERN
    const char* title;
    int keibi;
    std::array<int, SCHEDULE_REC::kSteps> time, out1, out2, out3;
    std::array<int, 7> days;  // Monday first; 0 on the special-day tab
};

class CPatternTabPage : public ui::Dialog {
  public:
    CPatternTabPage(int resource, std::vector<PatternControls> patterns, int firstControl, int lastControl);

    void DoDataExchange(bool saving) override;
    bool OnInitDialog() override;
    bool PreTranslateMessage(const ui::KeyMessage& message) override;
    void OnCancel() override {}  // ESC belongs to the schedule page

    void FillFromRecord(const SCHEDULE_REC& rec);
    // The tab's fields into the record; the weekday duplicate code (0 on the special-day tab).
    int CollectToRecord(SCHEDULE_REC& rec) const;
    void DisableAll();
    void FocusFirst() { GotoDlgCtrl(firstControl_); }
    void FocusLast() { GotoDlgCtrl(lastControl_); }

    const std::vector<PatternControls>& Patterns() const { return patterns_; }

  private:
    int Selection(int id) const;
    void Select(int id, int index);

    std::vector<PatternControls> patterns_;
    int firstControl_;
    int lastControl_;
    std::vector<std::unique_ptr<CTimeEdit>> times_;  // by pattern, then step
};

class CWeekdayPatternPage : public CPatternTabPage {
  public:
    CWeekdayPatternPage();
};

class CSpecialDayPatternPage : public CPatternTabPage {
  public:
    CSpecialDayPatternPage();
};
