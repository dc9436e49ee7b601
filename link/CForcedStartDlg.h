// Screen 8 "強制開始解除": makes the selected terminal start guarding or release it at once, for all tenants
// or for the ticked guard destinations, in one session (operation 3 or 4).
#pragma once

#include "link/CTermOperationDlg.h"
#include "link/LinkFrame.h"

#include <array>
#include <cstdint>
#include <optional>

class CForcedStartDlg : public CTermOperationDlg {
  public:
    static constexpr int kTemplateId = 144;
    static constexpr int kScreenNo = 8;
    static constexpr int IDC_HIDDEN_OK = 1;
    static constexpr int IDC_HELP = 9;
    static constexpr int IDC_SEND = 10;
    static constexpr int IDC_USER = 1294;
    static constexpr int IDC_DISPLAY_ID = 1295;
    static constexpr int IDC_TERM_NAME = 1296;
    static constexpr int IDC_ALL_TENANTS = 1051;
    static constexpr int IDC_TENANT_SELECT = 1052;
    static constexpr int IDC_GRID = 1053;
    static constexpr int IDC_CONTROL = 1055;
    static constexpr std::uint8_t kAllTenantsCode = 99;

    using Params = std::array<std::uint8_t, linkframe::kForcedParamLength>;

    explicit CForcedStartDlg(ui::Window* parent = nullptr);

    bool OnInitDialog() override;
    void OnOK() override {}
    void OnAllTenants();
    void OnTenantSelect();
    void OnExecute() override;

    // The 68 parameter bytes the screen gives now; empty when "テナント指定" has no tenant ticked.
    std::optional<Params> BuildParams() const;

  private:
    void SetupTenantGrid(int count);
    void OnSessionDone(const CCommStatusDlg& session) override;

    OpeLogEntry logEntry_;
};
