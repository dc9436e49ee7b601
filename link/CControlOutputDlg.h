// Screen 9 "制御出力要求": switches output contacts of the selected terminal ("T01"), of an input expansion
// device ("I01"-"I10") or of an output expansion device ("O01"-"O10"): the operator ticks contacts on the
// device's tab and chooses "ON", "OFF" or "パルス" with a pulse value for each; F8 sends them in one session
// (operation 5).
#pragma once

#include "link/CTermOperationDlg.h"
#include "platform/ui/Bound.h"
#include "platform/ui/CSpreadSheet.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/TabControl.h"

#include <array>
#include <cstdint>
#include <optional>

class CControlOutputDlg : public CTermOperationDlg {
  public:
    static constexpr int kTemplateId = 146;
    static constexpr int kScreenNo = 9;
    static constexpr int IDC_HIDDEN_OK = 1;
    static constexpr int IDC_HELP = 9;
    static constexpr int IDC_SEND = 10;
    static constexpr int IDC_TAB = 1060;
    static constexpr int IDC_TERM_DEVICE = 1063;
    static constexpr int IDC_TERM_GRID = 1064;
    static constexpr int IDC_OUTDEV_GRID = 1065;
    static constexpr int IDC_INDEV_GRID = 1066;
    static constexpr int IDC_INDEV = 1067;
    static constexpr int IDC_OUTDEV = 1068;
    static constexpr int IDC_SPARE_DEVICE = 1069;
    // Grid columns.
    static constexpr int kColChannel = 1;
    static constexpr int kColName = 2;
    static constexpr int kColMethod = 3;
    static constexpr int kColPulse = 4;
    static constexpr int kMaxPulse = 600;

    using Block = std::array<std::uint8_t, 128>;

    explicit CControlOutputDlg(ui::Window* parent = nullptr);

    bool OnInitDialog() override;
    void OnOK() override {}
    void OnExecute() override;
    void OnTabChange();
    void ShowTab(int tab);
    void FillContactGrid(int tab);

    int CurrentTab() const { return currentTab_; }
    ui::CSpreadSheet& GridOf(int tab);
    ui::ComboBox& DeviceListOf(int tab);
    // The control-output block of the shown tab; nothing (after its message) when the screen is not ready.
    std::optional<Block> BuildBlock();

  private:
    void SetupContactGrids();
    void OnMethodChanged(int gridId, int col, int row);
    void OnSessionDone(const CCommStatusDlg& session) override;

    int currentTab_ = 0;
    int inputDevices_ = 0;
    int outputDevices_ = 0;
    bool outputTab_ = false;
    ui::Bound<ui::TabControl> tab_{*this, IDC_TAB};
    ui::Bound<ui::ComboBox> termDevice_{*this, IDC_TERM_DEVICE};
    ui::Bound<ui::ComboBox> inDevice_{*this, IDC_INDEV};
    ui::Bound<ui::ComboBox> outDevice_{*this, IDC_OUTDEV};
    ui::Bound<ui::ComboBox> spareDevice_{*this, IDC_SPARE_DEVICE};
    ui::Bound<ui::CSpreadSheet> termGrid_{*this, IDC_TERM_GRID};
    ui::Bound<ui::CSpreadSheet> inGrid_{*this, IDC_INDEV_GRID};
    ui::Bound<ui::CSpreadSheet> outGrid_{*this, IDC_OUTDEV_GRID};
};
