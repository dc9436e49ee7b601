// The weekly schedule page: the terminal's schedule function, three weekday patterns with their weekdays and
// two special-day patterns, on two tabs, all in the terminal's M_SCHEDULE row.
#pragma once

#include "db/tables/CScheduleTable.h"
#include "editor/CPatternTabPage.h"
#include "editor/CRecordPage.h"
#include "platform/ui/Bound.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/TabControl.h"

// Holds two SCHEDULE_REC copies: stored_ as last read or accepted, and working_ as rebuilt by
// Collect for the check and the write.
class CSchedulePage : public CRecordPageBase {
  public:
    enum : int { IDC_SCHEDULE_USE = 1208, IDC_TABS = 1252 };

    CSchedulePage();

    bool PreTranslateMessage(const ui::KeyMessage& message) override;
    void DestroyWindow() override;

    int CurrentTab() const { return currentTab_; }
    void SelectTab(int index);
    CWeekdayPatternPage& WeekdayTab() { return weekdays_; }
    CSpecialDayPatternPage& SpecialDayTab() { return specialDays_; }
    const SCHEDULE_REC& Stored() const { return stored_; }

  protected:
    void SetupControls() override;
    bool ReadStored() override;
    void FillControls() override;
    int Collect() override;
    bool Differs() const override;
    void ShowCheckError(int code) override;
    bool WriteWorking() override;
    // After this, later Differs calls compare the controls against the record just accepted.
    void AcceptWorking() override { stored_ = working_; }
    void DisableEditing() override;

  private:
    // Index 0 gives the weekday tab; any other index gives the special-day tab.
    CPatternTabPage& Tab(int index) {
        return index == 0 ? static_cast<CPatternTabPage&>(weekdays_) : specialDays_;
    }

    ui::Bound<ui::ComboBox> use_{*this, IDC_SCHEDULE_USE};
    ui::Bound<ui::TabControl> tabs_{*this, IDC_TABS};
    CWeekdayPatternPage weekdays_;
    CSpecialDayPatternPage specialDays_;
    // 0 for weekdays, 1 for special days; SelectTab and PreTranslateMessage rely on it naming the
    // page that is shown.
    int currentTab_ = 0;
    SCHEDULE_REC stored_;
    SCHEDULE_REC working_;
};
