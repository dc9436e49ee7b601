// The shared areas of the terminal: for each guard destination marked shared, which destinations it covers
// (its KYOYU_ERIA flags), as a matrix of check boxes over the editor's guard-destination cache.
#pragma once

#include <vector>

#include "core/OperationLog.h"
#include "editor/CEditorPage.h"
#include "platform/ui/Bound.h"
#include "platform/ui/CSpreadSheet.h"
#include "platform/ui/FillGuard.h"

class CSharedAreaPage : public CEditorPage {
  public:
    enum : int { IDC_GRID = 1110 };

    CSharedAreaPage();

    bool OnInitDialog() override;
    // 1 saved (or nothing to save), 0 not saved; `saveMode` as EditorMessages.h.
    int Save(int saveMode);

  protected:
    bool SaveForClose() override;
    void OnSave() override;

  private:
    void Load();

    ui::Bound<ui::CSpreadSheet> grid_{*this, IDC_GRID};
    std::vector<int> columnNumbers_;  // the destination number of grid column 2, 3, ...
    std::vector<int> rowEntries_;     // the cache index of each shared area's row
    OpeLogEntry log_;
};
