// Screen 8 "強制開始解除": makes the selected terminal start guarding or release it at once, for all tenants
// or for the ticked guard destinations, in one session (operation 3 or 4).
#pragma once

#include "core/ControlIds.h"
#include "link/CTermOperationDlg.h"
#include "link/LinkFrame.h"
#include "platform/ui/Bound.h"
#include "platform/ui/Button.h"
#include "platform/ui/CSpreadSheet.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Label.h"

#include <array>
#include <cstdint>
#include <optional>

class CForcedStartDlg : public CTermOperationDlg {
  public:
    static constexpr int kTemplateId = 144;
    static constexpr int kScreenNo = 8;
    static constexpr int IDC_HIDDEN_OK = 1;
    static constexpr int IDC_HELP = ids::IDC_HELP;
    static constexpr int IDC_SEND = 10;
    static constexpr int IDC_USER = ids::IDC_LOGIN_USER;
    static constexpr int IDC_DISPLAY_ID = ids::IDC_TERM_ID;
    static constexpr int IDC_TERM_NAME = ids::IDC_TERM_NAME;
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
    ui::Bound<ui::Label> user_{*this, IDC_USER};
    ui::Bound<ui::Label> displayId_{*this, IDC_DISPLAY_ID};
    ui::Bound<ui::Label> termName_{*this, IDC_TERM_NAME};
    ui::Bound<ui::ComboBox> control_{*this, IDC_CONTROL};
    ui::Bound<ui::Button> allTenants_{*this, IDC_ALL_TENANTS};
    ui::Bound<ui::Button> tenantSelect_{*this, IDC_TENANT_SELECT};
    ui::Bound<ui::CSpreadSheet> grid_{*this, IDC_GRID};
};
