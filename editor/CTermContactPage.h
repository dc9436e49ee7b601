// The own contacts page: the transmitter's 15 contact inputs and 3 contact outputs (the "T01" rows of
// M_INPUTDEV and M_OUTPUTDEV), one grid row each.
#pragma once

#include <array>

#include "db/TermConstructRec.h"
#include "db/tables/CInputDevTable.h"
#include "db/tables/COutputDevTable.h"
#include "editor/CEditorPage.h"
#include "editor/InputContactGrid.h"
#include "platform/ui/Bound.h"
#include "platform/ui/CSpreadSheet.h"

class CTermContactPage : public CEditorPage, public editor::InputColumns {
  public:
    // Control IDs that inputs_ and outputs_ bind their grids to.
    enum : int { IDC_INPUTS = 1132, IDC_OUTPUTS = 1133 };
    // Output grid columns.
    enum : int { kOutName = 1, kOutMethod = 2, kOutPulse = 3, kOutForm = 4 };
    // One input row and one output row per table constant; the slot and row-modified arrays below
    // use the same sizes.
    static constexpr int kInputs = static_cast<int>(CInputDevTable::kTermChannels);
    static constexpr int kOutputs = static_cast<int>(COutputDevTable::kTermContacts);

    CTermContactPage();

    bool OnInitDialog() override;
    // The page is modified when either grid's flag is set.
    bool IsModified() const override { return inputsModified_ || outputsModified_; }

  protected:
    // Closing passes mode 1, not the asking mode 0, and succeeds only when Save reports 1 (saved).
    bool SaveForClose() override { return Save(1) == 1; }
    void OnSave() override;

  private:
    void InitInputGrid();
    void InitOutputGrid();
    bool Load();
    void FillGrids();
    void FillOutputRow(int row, const OUTPUTDEV_REC& rec);
    void UpdatePulseCell(int row);
    // 1 saved, 0 not saved. Mode 0 asks first.
    int Save(int saveMode);
    OUTPUTDEV_REC OutputFromRow(int row) const;
    bool SignalsEditable() const;
    bool SimpleMode() const;
    int ListIndex(ui::CSpreadSheet& grid, int col, int row) const;

    ui::Bound<ui::CSpreadSheet> inputs_{*this, IDC_INPUTS};
    ui::Bound<ui::CSpreadSheet> outputs_{*this, IDC_OUTPUTS};
    // One record per input and output row, next to a per-row flag for whether that row changed.
    std::array<INPUTDEV_REC, CInputDevTable::kTermChannels> inputSlots_{};
    std::array<OUTPUTDEV_REC, COutputDevTable::kTermContacts> outputSlots_{};
    std::array<bool, CInputDevTable::kTermChannels> inputRowModified_{};
    std::array<bool, COutputDevTable::kTermContacts> outputRowModified_{};
    TERMCONSTRUCT_REC config_;
    // Page-level flags that IsModified combines; the per-row arrays above record which rows
    // changed.
    bool inputsModified_ = false;
    bool outputsModified_ = false;
};
