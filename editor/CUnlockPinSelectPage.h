// The unlock-PIN selection of one access controller: the terminal's 100 disarm-PIN entries as check boxes in
// four grids of 25; a ticked entry opens the controller (byte DEVICEn of the entry's M_KAIJYOANSHO row).
#pragma once

#include <array>

#include "db/tables/CKaijyoAnshoTable.h"
#include "editor/CEditorPage.h"
#include "platform/ui/Bound.h"
#include "platform/ui/CSpreadSheet.h"

class CUnlockPinSelectPage : public CEditorPage {
  public:
    // The grids in entry order: 1-25, 26-50, 51-75, 76-100.
    static constexpr std::array<int, 4> kGridIds{1151, 1152, 1150, 1153};
    static constexpr int kRowsPerGrid = 25;
    static constexpr int kEntries = static_cast<int>(CKaijyoAnshoTable::kMaxRecords);

    CUnlockPinSelectPage();

    bool OnInitDialog() override;
    int ConfirmLeave() override;

  protected:
    bool SaveForClose() override { return Save(); }
    void OnSave() override;
    void OnPrint() override;

  private:
    void InitGrid(ui::CSpreadSheet& grid, int first);
    void Load();
    bool Save();
    ui::CSpreadSheet& Grid(std::size_t g) const;
    std::size_t Controller() const { return static_cast<std::size_t>(EntryNumber - 1); }

    ui::Bound<ui::CSpreadSheet> grid1_{*this, kGridIds[0]};
    ui::Bound<ui::CSpreadSheet> grid2_{*this, kGridIds[1]};
    ui::Bound<ui::CSpreadSheet> grid3_{*this, kGridIds[2]};
    ui::Bound<ui::CSpreadSheet> grid4_{*this, kGridIds[3]};
    std::array<KAIJYOANSHO_REC, CKaijyoAnshoTable::kMaxRecords> slots_{};
    std::array<bool, CKaijyoAnshoTable::kMaxRecords> changed_{};
};
