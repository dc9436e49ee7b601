// The three-digit signal codes of the terminal's 48 events, in two grids of 24 beside the event names.
#pragma once

#include <array>
#include <string>

#include "editor/CEditorPage.h"
#include "platform/ui/Bound.h"
#include "platform/ui/CSpreadSheet.h"
#include "platform/ui/FillGuard.h"

class CSignalCodePage : public CEditorPage {
  public:
    enum : int { IDC_LEFT_GRID = 1166, IDC_RIGHT_GRID = 1167 };
    static constexpr int kCodes = 48;
    static constexpr int kRowsPerGrid = 24;

    CSignalCodePage();

    bool OnInitDialog() override;
    int ConfirmLeave() override;
    bool AsksOnEveryLeave() const override { return true; }

    const std::array<std::string, kCodes>& StoredCodes() const { return stored_; }

  protected:
    bool SaveForClose() override;
    void OnSave() override;

  private:
    void SetupGrid(ui::CSpreadSheet& grid, int firstCode);
    void ReadCodes();
    void FillGrids();
    // The codes of both grids, or the box of the first grid with an invalid code and false.
    bool Validate();
    bool SaveCodes();
    void OnEditText(ui::CSpreadSheet& grid, int col, int row);
    void OnLeaving(ui::CSpreadSheet& grid, int gridNumber, int col, int row, int newCol);

    ui::Bound<ui::CSpreadSheet> left_{*this, IDC_LEFT_GRID};
    ui::Bound<ui::CSpreadSheet> right_{*this, IDC_RIGHT_GRID};
    std::array<std::string, kCodes> stored_{};
    std::array<std::string, kCodes> edited_{};
    int lastGrid_ = 1;
};
