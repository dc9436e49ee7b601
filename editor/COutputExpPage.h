// One output expansion device of the terminal: its 15 contacts (M_OUTPUTDEV rows "O01"-"O10") and its flag in
// the device configuration; it also adds and deletes devices.
#pragma once

#include <array>

#include "core/OperationLog.h"
#include "db/TermConstructRec.h"
#include "db/tables/COutputDevTable.h"
#include "editor/CEntryPage.h"
#include "platform/ui/Bound.h"
#include "platform/ui/CSpreadSheet.h"
#include "platform/ui/FillGuard.h"

class COutputExpPage : public CEntryPage {
  public:
    enum : int { IDC_GRID = 1133, IDC_DELETE = 1024, IDC_ADD = 1023 };
    static constexpr int kContacts = 15;

    COutputExpPage();

    bool OnInitDialog() override;

    // 1 saved or nothing to save, 0 not saved; `saveMode` as EditorMessages.h.
    int Save(int saveMode) override;

  protected:
    void OnPrint() override;

  private:
    // Reads the contacts and the configuration and fills the grid; false when a read failed.
    bool Load();
    void OnRowChanged(int row);
    void OnAdd();
    void OnDelete();

    ui::Bound<ui::CSpreadSheet> grid_{*this, IDC_GRID};
    std::array<OUTPUTDEV_REC, kContacts> slots_{};
    std::array<bool, kContacts> rowChanged_{};
    TERMCONSTRUCT_REC config_;
};
