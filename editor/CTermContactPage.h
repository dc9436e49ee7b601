// The own contacts page: the transmitter's 15 contact inputs and 3 contact outputs (the "T01" rows of
// M_INPUTDEV and M_OUTPUTDEV), one grid row each.
#pragma once

#include <array>

#include "db/TermConstructRec.h"
#include "db/tables/CInputDevTable.h"
#include "db/tables/COutputDevTable.h"
#include "editor/CEditorPage.h"
#include "platform/ui/Bound.h"
#include "platform/ui/CSpreadSheet.h"

class CTermContactPage : public CEditorPage {
  public:
    enum : int { IDC_INPUTS = 1132, IDC_OUTPUTS = 1133 };
    // Input grid columns.
    enum : int {
        kName = 1,
        kArea = 2,
        kForm = 3,
        kDetect = 4,
        kKind = 5,
        kRecovery = 6,
        kDestA = 7,
        kEndForm = 11,
        kOnce = 12,
        kTalk = 13,
        kMail1 = 14,
        kNonActivity = 34,
        kOut1Device = 35,
        kOut2Device = 38,
        kSignalOn = 41,
        kSignalOff = 42,
        kSensorId = 43,
        kInputColumns = 43,
    };
    // Output grid columns.
    enum : int { kOutName = 1, kOutMethod = 2, kOutPulse = 3, kOutForm = 4 };
    static constexpr int kInputs = static_cast<int>(CInputDevTable::kTermChannels);
    static constexpr int kOutputs = static_cast<int>(COutputDevTable::kTermContacts);

    CTermContactPage();

    bool OnInitDialog() override;
    bool IsModified() const override { return inputsModified_ || outputsModified_; }

  protected:
    bool SaveForClose() override { return Save(1) == 1; }
    void OnSave() override;

  private:
    void InitInputGrid();
    void InitOutputGrid();
    bool Load();
    void FillGrids();
    void FillInputRow(int row, const INPUTDEV_REC& rec);
    void FillOutputRow(int row, const OUTPUTDEV_REC& rec);
    void UpdatePulseCell(int row);
    bool CheckAlarmOutputs();
    // 1 saved, 0 not saved. Mode 0 asks first.
    int Save(int saveMode);
    INPUTDEV_REC InputFromRow(int row) const;
    OUTPUTDEV_REC OutputFromRow(int row) const;
    bool SignalsEditable() const;
    bool SimpleMode() const;
    int ListIndex(ui::CSpreadSheet& grid, int col, int row) const;

    ui::Bound<ui::CSpreadSheet> inputs_{*this, IDC_INPUTS};
    ui::Bound<ui::CSpreadSheet> outputs_{*this, IDC_OUTPUTS};
    std::array<INPUTDEV_REC, CInputDevTable::kTermChannels> inputSlots_{};
    std::array<OUTPUTDEV_REC, COutputDevTable::kTermContacts> outputSlots_{};
    std::array<bool, CInputDevTable::kTermChannels> inputRowModified_{};
    std::array<bool, COutputDevTable::kTermContacts> outputRowModified_{};
    TERMCONSTRUCT_REC config_;
    bool inputsModified_ = false;
    bool outputsModified_ = false;
};
