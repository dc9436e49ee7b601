// The special-day page: up to 60 days of the year, each assigned to special-day pattern 1 or 2 of the weekly
// schedule, in the terminal's M_TOKUTEIBI row.
#pragma once

#include <array>

#include "core/EditControls.h"
#include "db/tables/CTokuteibiTable.h"
#include "editor/CRecordPage.h"
#include "editor/ScheduleRules.h"

class CSpecialDayPage : public CRecordPageBase {
  public:
    enum : int { IDC_SD_TERM_ID = 1304, IDC_SD_TERM_NAME = 1305, IDC_SD_TENANT = 1182 };
    static constexpr int kRows = static_cast<int>(TOKUTEIBI_REC::kDays);
    // The controls of row n (1-60).
    static int DateId(int row) { return 1243 + row; }
    static int KindId(int row) { return row <= 30 ? 1207 + row : row <= 45 ? 1282 + row : 1297 + row; }

    CSpecialDayPage();

    void DoDataExchange(bool saving) override;
    const TOKUTEIBI_REC& Stored() const { return stored_; }

  protected:
    void SetupControls() override;
    bool ReadStored() override;
    void FillControls() override;
    int Collect() override;
    bool Differs() const override;
    void ShowCheckError(int code) override;
    bool WriteWorking() override;
    void AcceptWorking() override { stored_ = working_; }
    void DisableEditing() override;
    void RefreshHeader() override;

  private:
    std::array<CDateEdit, TOKUTEIBI_REC::kDays> dates_;
    TOKUTEIBI_REC stored_;
    TOKUTEIBI_REC working_;
    editor::DayFinding finding_;
};
