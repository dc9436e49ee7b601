// Screen 10 "センサ閉塞開始解除": makes the selected terminal block or unblock the ticked sensors of one
// device, the ticked tenants, or the whole property; F8 packs the choice into sensor block entries and sends
// them in one session (operation 6 or 7).
#pragma once

#include "link/CTermOperationDlg.h"
#include "link/CommJob.h"
#include "platform/ui/Bound.h"
#include "platform/ui/CSpreadSheet.h"
#include "platform/ui/ComboBox.h"

#include <array>
#include <optional>
#include <string>

class CSensorBlockDlg : public CTermOperationDlg {
  public:
    static constexpr int kTemplateId = 152;
    static constexpr int kScreenNo = 10;
    static constexpr int IDC_HELP = 9;
    static constexpr int IDC_SEND = 10;
    static constexpr int IDC_SENSOR_GRID = 1064;
    static constexpr int IDC_TENANT_GRID = 1066;
    static constexpr int IDC_CONTROL = 1208;
    static constexpr int IDC_DEVICE = 1209;
    static constexpr int IDC_SENSOR_BLOCK = 1212;
    static constexpr int IDC_TENANT_BLOCK = 1213;
    static constexpr int IDC_PROPERTY_BLOCK = 1214;
    static constexpr int IDC_DEVICE_LABEL = 1216;

    using Entries = std::array<CommJobData::Slot, CommJobData::kSensorEntries>;

    explicit CSensorBlockDlg(ui::Window* parent = nullptr);

    bool OnInitDialog() override;
    void OnOK() override {}
    void OnExecute() override;
    void OnSensorBlock();
    void OnTenantBlock();
    void OnPropertyBlock();
    void FillSensorGrid();

    // The entries of the block kind checked now; nothing (after its message, captioned `action`) when
    // nothing is ticked.
    std::optional<Entries> BuildEntries(const std::string& action);

  private:
    void SetupGrids();
    void FillTenantGrid();
    void ShowBlockKind(bool sensors, bool tenants);
    void OnSessionDone(const CCommStatusDlg& session) override;

    int guardDestCount_ = 0;
    std::string action_;  // of the running command
    ui::Bound<ui::ComboBox> control_{*this, IDC_CONTROL};
    ui::Bound<ui::ComboBox> device_{*this, IDC_DEVICE};
    ui::Bound<ui::CSpreadSheet> sensorGrid_{*this, IDC_SENSOR_GRID};
    ui::Bound<ui::CSpreadSheet> tenantGrid_{*this, IDC_TENANT_GRID};
};
