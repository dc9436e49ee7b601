// The terminal's 100 unlock-PIN entries, each a name and a PIN of up to 8 digits, on two tabs of two grids
// of 25 (M_KAIJYOANSHO, one row per entry number).
#pragma once

#include <array>
#include <string>

#include "editor/CEditorPage.h"
#include "platform/ui/Bound.h"
#include "platform/ui/CSpreadSheet.h"
#include "platform/ui/TabControl.h"

class CDisarmPinPage : public CEditorPage {
  public:
    enum : int { IDC_TAB = 1162, IDC_GRID1 = 1159, IDC_GRID2 = 1152, IDC_GRID3 = 1150, IDC_GRID4 = 1153 };
    static constexpr int kEntries = 100;
    static constexpr int kRowsPerGrid = 25;
    static constexpr int kNameColumn = 1;
    static constexpr int kPinColumn = 2;
    static constexpr int kMarkColumn = 3;  // hidden: "1" once the row was edited

    // One entry as stored: the PIN ("________" for none) and the name ("__________" for none).
    struct PinEntry {
        std::string pin;
        std::string name;
        bool operator==(const PinEntry&) const = default;
    };
    using Entries = std::array<PinEntry, kEntries>;

    CDisarmPinPage();

    bool OnInitDialog() override;
    void OnShowWindow(bool show) override;
    int ConfirmLeave() override;

    const Entries& Loaded() const { return loaded_; }
    int CurrentTab() const { return currentTab_; }

  protected:
    bool SaveForClose() override;
    void OnSave() override;
    void OnLeaveCancelled() override;

  private:
    ui::CSpreadSheet& GridOf(int g) const { return *grids_[static_cast<std::size_t>(g)]; }
    void SetupGrids();
    void LoadEntries();
    void FillGrids();
    void ShowTab(int tab);
    void ClearChangeMarks();
    // Collects the four grids into the saved copy; false with the first refusal shown.
    bool ValidateEntries();
    void GoToRejectedEntry();
    bool WriteEntries();
    void OnEditText(int g, int col, int row);
    void MarkChanged(int g, int row);

    ui::Bound<ui::TabControl> tab_{*this, IDC_TAB};
    std::array<ui::Bound<ui::CSpreadSheet>, 4> grids_{
        {{*this, IDC_GRID1}, {*this, IDC_GRID2}, {*this, IDC_GRID3}, {*this, IDC_GRID4}}};
    Entries loaded_{};
    Entries saved_{};
    std::array<int, kEntries> changed_{};
    int errorEntry_ = 0;
    int currentTab_ = 0;
    std::array<int, 2> currentGrid_{};  // per tab: 0 the left grid, 1 the right one
};
