// The simple entry/exit page: whether the terminal's entry/exit function is on, how its report goes (FTP or
// mail), to which of the mail addresses 01 to 05, and when; the sending part of the terminal's M_NYUTAI row.
#pragma once

#include "core/EditControls.h"
#include "db/tables/CNyutaiTable.h"
#include "editor/CRecordPage.h"

class CEntryExitPage : public CRecordPageBase {
  public:
    enum : int { IDC_INOUT_UMU = 1208, IDC_SEND_TYPE = 1245, IDC_ADDRESS1 = 1246, IDC_SEND_TIME = 1251 };
    static constexpr int kAddresses = 5;
    static constexpr int kMaxAddresses = 2;

    CEntryExitPage();

    void DoDataExchange(bool saving) override;
    const NYUTAI_REC& Stored() const { return stored_; }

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

  private:
    CTimeEdit sendTime_;
    NYUTAI_REC stored_;
    NYUTAI_REC working_;
};
