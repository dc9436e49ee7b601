// The LAN, FTP and mail settings page: the terminal's own network settings and IP alarm receivers
// (M_ADDRESS), the FTP destinations of the entry/exit transfer (the FTP part of M_NYUTAI) and the mail
// function (M_MAIL).
#pragma once

#include <array>

#include "core/EditControls.h"
#include "editor/CRecordPage.h"
#include "editor/LanPageRules.h"
#include "platform/ui/Bound.h"
#include "platform/ui/CSpreadSheet.h"

// Provides the CRecordPageBase hooks for reading, showing, collecting, comparing and writing three
// records, kept as a stored_ and working_ pair.
class CLanPage : public CRecordPageBase {
  public:
    // LanTemplate places its controls under these ids, and the page code looks them up by the same
    // values.
    enum : int {
        IDC_DHCP = 1208,
        IDC_OWN_IP = 1236,
        IDC_OWN_MASK = 1237,
        IDC_OWN_GATEWAY = 1238,
        IDC_KEI_PR_ADRS = 1234,
        IDC_KEI_SC_ADRS = 1235,
        IDC_KEI_PR_PORT = 1239,
        IDC_KEI_SC_PORT = 1182,
        IDC_KEI_PR_RCVTIME = 1240,
        IDC_KEI_SC_RCVTIME = 1241,
        IDC_LAN_PR_ADRS = 1242,
        IDC_LAN_SC_ADRS = 1243,
        IDC_LAN_PR_PORT = 1183,
        IDC_LAN_SC_PORT = 1009,
        IDC_LAN_LOGIN = 1011,
        IDC_LAN_PASSWORD = 1010,
        IDC_MAIL_UMU = 1315,
        IDC_DNS = 1244,
        IDC_MY_MAIL = 1184,
        IDC_SMTP_AUTH = 1245,
        IDC_DIGEST = 1185,
        IDC_SERVERS = 1131,
    };
    // Grid columns.
    enum : int { kColName = 1, kColPort = 2, kColPop = 3, kColAccount = 4, kColPassword = 5 };

    CLanPage();

    void DoDataExchange(bool saving) override;
    void DestroyWindow() override;
    // The records as last read, or as last accepted after a write.
    const editor::LanRecords& Stored() const { return stored_; }

  protected:
    void SetupControls() override;
    bool ReadStored() override;
    void FillControls() override;
    int Collect() override;
    bool Differs() const override;
    void ShowCheckError(int code) override;
    bool WriteWorking() override;
    // After an accepted write, the saved values become the baseline that Differs compares against.
    void AcceptWorking() override { stored_ = working_; }
    void DisableEditing() override;

  private:
    void InitMailServerGrid();
    void EnableOwnAddress();
    void EnableDigest();
    void OnGridCellChange(int col, int row);
    void ReleaseAddressFields();

    ui::Bound<ui::CSpreadSheet> servers_{*this, IDC_SERVERS};
    CNumEdit keiPrPort_, keiScPort_, lanPrPort_, lanScPort_;
    CCharSetEdit login_, password_, myMail_, digest_;
    // One digit filter for each field of the seven 0-255 address controls: 7 × 4 = 28.
    std::array<CDigitEdit, 28> addressFields_;
    editor::LanRecords stored_;
    editor::LanRecords working_;
    // Set by Collect when any port edit was empty; it forces Differs to true.
    bool emptyPort_ = false;
};
