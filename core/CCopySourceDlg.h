// Screen 162 "コピー元選択": picks one registered terminal from the terminal-name index, as the source whose
// data a new terminal copies or (captioned "端末選択") as one end of a range. Touches no database. The caller
// sets m_nTitleMode, runs it modally and uses m_strTermId when m_bSelected is 1.
#pragma once

#include <string>
#include <string_view>

#include "core/EditControls.h"
#include "platform/ui/Bound.h"
#include "platform/ui/CSpreadSheet.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Edit.h"

class CCopySourceDlg : public ui::Dialog {
  public:
    static constexpr int kTemplateId = 162;
    static constexpr int IDC_ID_PREFIX = 1199;
    static constexpr int IDC_ID_NUMBER = 1078;
    static constexpr int IDC_NAME = 1081;
    static constexpr int IDC_SEARCH = 1200;
    static constexpr int IDC_CLEAR = 1201;
    static constexpr int IDC_GRID = 1039;

    explicit CCopySourceDlg(ui::Window* parent = nullptr);

    // In: 1 gives the caption "端末選択"; any other value keeps "コピー元選択".
    int m_nTitleMode = 0;
    // Out: 1 and the confirmed row's TERM_ID (8 characters, no hyphen); 0 and empty after cancel.
    int m_bSelected = 0;
    std::string m_strTermId;

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    bool PreTranslateMessage(const ui::KeyMessage& message) override;

    void OnSearch();
    void OnClear();

    // Whether an index entry meets the search conditions (an empty condition is not tested).
    static bool Matches(std::string_view termId, std::string_view name, std::string_view prefix,
                        std::string_view number, std::string_view namePart);

  private:
    void FillGrid(std::string_view prefix, std::string_view number, std::string_view namePart);

    CDigitUsEdit m_editPrefix;
    CDigitUsEdit m_editNumber;
    ui::Bound<ui::Edit> m_name{*this, IDC_NAME};
    ui::Bound<ui::CSpreadSheet> m_grid{*this, IDC_GRID};
};
