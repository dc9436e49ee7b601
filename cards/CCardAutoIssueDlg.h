// "カード自動発行": fills the empty serial cells of one card list with consecutive serial numbers after the
// serial of the row the operator selected. The page runs it modally and takes IssuedSerials when it ends
// with the result flag set.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/EditControls.h"
#include "platform/ui/Bound.h"
#include "platform/ui/CSpreadSheet.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Edit.h"

class CCardAutoIssueDlg : public ui::Dialog {
  public:
    enum : int { IDC_KIND = 1208, IDC_START = 1289, IDC_COUNT = 1290 };

    CCardAutoIssueDlg();

    // Set by the page before the dialog runs.
    std::array<ui::CSpreadSheet*, 4> Grids{};
    int List = 0;
    int CardOpMode = 1;
    int TermMode = 0;
    std::string StartSerial;

    // Made by the dialog.
    std::vector<std::string> IssuedSerials;
    int Result = 0;
    int IssuedCount = 0;

    bool OnInitDialog() override;
    void OnOK() override;

    // Empty serial cells of the list's rows up to its limit.
    int CountFreeCardRows() const;
    // 1 made (possibly fewer than asked), 0 none could be made.
    int GenerateCardSerials(int count);

  private:
    ui::Bound<ui::ComboBox> kind_{*this, IDC_KIND};
    ui::Bound<ui::Edit> start_{*this, IDC_START};
    CNumEdit count_;
};
