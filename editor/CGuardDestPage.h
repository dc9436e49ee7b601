// One guard destination of the terminal: tenant ID (while it is new), names, exclusive or shared area, the
// periodic report, the guard times and up to four guard outputs; it also adds and deletes destinations. It
// edits the editor's cached record and writes M_KEIBISAKI.
#pragma once

#include <string>

#include "core/EditControls.h"
#include "core/OperationLog.h"
#include "db/TermConstructRec.h"
#include "db/tables/CKeibisakiTable.h"
#include "editor/CEntryPage.h"
#include "platform/ui/Bound.h"
#include "platform/ui/Button.h"
#include "platform/ui/CSpreadSheet.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/FillGuard.h"

class CGuardDestPage : public CEntryPage {
  public:
    enum : int {
        IDC_TENANT = 1080,
        IDC_NAME = 1084,
        IDC_SHORT_NAME = 1078,
        IDC_EXCLUSIVE = 1103,
        IDC_SHARED = 1104,
        IDC_TEIJI_KIND = 1095,
        IDC_HOUR_UNIT = 1298,
        IDC_HOURS = 1203,
        IDC_MINUTES = 1204,
        IDC_DAY_UNIT = 1299,
        IDC_DAYS = 1205,
        IDC_STOP_GUARD = 1105,
        IDC_START_GUARD = 1106,
        IDC_OUTPUT_GRID = 1109,
        IDC_DELETE = 1155,
        IDC_ADD = 1170,
    };

    CGuardDestPage();

    void DoDataExchange(bool saving) override;
    bool OnInitDialog() override;

    // 1 saved (or the question declined), 0 not saved; `saveMode` as EditorMessages.h.
    int Save(int saveMode) override;

  protected:
    void OnPrint() override;

  private:
    bool IsNew() const;
    void ApplyAuthority();
    void Load();
    void SetUnit(bool hours);
    // Modes 2 and 3: destinations below 5 are exclusive only.
    void ApplyAreaRule();
    void OnAdd();
    void OnDelete();
    // The record the controls describe, or the fault lines ("\n...") in `faults` with the first field to fix.
    KEIBISAKI_REC Collect(std::string& faults, int& focus);
    void EnableAll(bool enable);

    ui::Bound<ui::Edit> name_{*this, IDC_NAME};
    ui::Bound<ui::Edit> shortName_{*this, IDC_SHORT_NAME};
    ui::Bound<ui::ComboBox> teijiKind_{*this, IDC_TEIJI_KIND};
    ui::Bound<ui::ComboBox> hours_{*this, IDC_HOURS};
    ui::Bound<ui::ComboBox> minutes_{*this, IDC_MINUTES};
    ui::Bound<ui::ComboBox> days_{*this, IDC_DAYS};
    ui::Bound<ui::CSpreadSheet> outputs_{*this, IDC_OUTPUT_GRID};
    CIdFieldEdit tenant_;
    CNumEdit stopGuard_, startGuard_;
    TERMCONSTRUCT_REC config_;
    OpeLogEntry log_;
};
