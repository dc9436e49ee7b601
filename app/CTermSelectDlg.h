// Screen 6 (dialog 139) "送信機選択設定": lists the registered terminals with search conditions above them
// and the highlighted terminal's details beside them; selects the terminal the rest of the program works on,
// and registers, renames and deletes terminals. While it is open TermList holds the rows shown and
// TermListWork the complete sorted list, which goes back over TermList when the window is destroyed.
#pragma once

#include <span>
#include <string>

#include "app/TermSelection.h"
#include "core/ControlIds.h"
#include "core/EditControls.h"
#include "core/OperationLog.h"
#include "db/TermInfoRec.h"
#include "platform/ui/Bound.h"
#include "platform/ui/CSpreadSheet.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Edit.h"

class CTermSelectDlg : public ui::Dialog {
  public:
    static constexpr int kScreen = 6;
    static constexpr int IDC_CUR_ID = 1073;
    static constexpr int IDC_CUR_NAME = 1074;
    static constexpr int IDC_LOGIN_USER = ids::IDC_MENU_USER;
    static constexpr int IDC_SEARCH_PREFIX = 1009;
    static constexpr int IDC_SEARCH_NUMBER = 1013;
    static constexpr int IDC_SEARCH_NAME = 1010;
    static constexpr int IDC_SEARCH = 1198;
    static constexpr int IDC_SEARCH_CLEAR = 1199;
    static constexpr int IDC_LIST = 1039;
    static constexpr int IDC_ID_PREFIX = 1014;
    static constexpr int IDC_ID_NUMBER = 1015;
    static constexpr int IDC_TENANT = 1016;
    static constexpr int IDC_MODE = 1208;
    static constexpr int IDC_NAME = 1012;
    static constexpr int IDC_ITEMS = 1040;
    static constexpr int IDC_SELECT = 1041;
    static constexpr int IDC_SAVE = ids::IDC_SAVE;
    static constexpr int IDC_NEW = 1043;
    static constexpr int IDC_DELETE = ids::IDC_DELETE;
    static constexpr int IDC_COPY = 1045;
    static constexpr int IDC_PRINT = ids::IDC_PRINT;
    static constexpr int IDC_HELP = ids::IDC_HELP;

    explicit CTermSelectDlg(ui::Window* parent = nullptr);

    bool OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override;
    bool PreTranslateMessage(const ui::KeyMessage& message) override;
    void DestroyWindow() override;

    void OnSelect();
    void OnSave();
    void OnNew();
    void OnDelete();
    void OnCopy();
    void OnPrint();
    void OnHelp();
    void OnSearch();
    void OnSearchClear();
    void OnChangeEditName();
    void OnChangeEditTntid();
    void OnKillfocusEditTntid();
    void OnLeaveRowSpreadTermlist(int newRow, bool& cancel);

    void ShowTermList(const std::string& highlightId);
    void ShowSearchResult(const std::string& prefix, const std::string& number, const std::string& namePart);
    void ShowItemDates(const TERMINFO_REC& entry);

    // What a registration calls in the lower layers (a test puts stand-ins here).
    term_select::RegisterServices m_registerServices = term_select::DefaultRegisterServices();

    // The item-grid text of a stamp ("YYYY/MM/DD hh:mm:ss"; empty for an empty stamp).
    static std::string StampText(const std::string& stamp);

  private:
    ui::CSpreadSheet& List() const;
    ui::CSpreadSheet& Items() const;
    void SetupGrids();
    // Puts the focus on the entry a refused input is about (when the operator can change it there).
    void FocusEntry(term_select::Entry entry);
    void FillDetails(const TERMINFO_REC& entry);
    void EnableBrowsing(bool idFieldsToo);
    void SetCancelLabel(bool pending);
    // Select, delete and print act on a row of the list: offered while it shows one (delete only to those who
    // may register).
    void EnableRowKeys(bool anyRow);
    // The operator changed the name or tenant: the save key is offered and everything else waits for it.
    void MarkModified(const char* handler);
    bool MayRegister() const;
    int ActiveRow() const;
    // Sets texts without counting them as the operator's changes.
    template <class Body>
    void Untracked(Body&& body) {
        const int tracking = m_bTracking;
        m_bTracking = 0;
        body();
        m_bTracking = tracking;
    }

    std::span<TERMINFO_REC> m_display;
    std::string m_strCopySource;
    OpeLogEntry m_opeLog;
    int m_bSearched = 0;
    int m_bTracking = 0;
    int m_bModified = 0;
    int m_bTenantEdited = 0;
    int m_bNewMode = 0;
    bool m_listRestored = false;

    CDigitUsEdit m_editSearchPrefix;
    CDigitUsEdit m_editSearchNumber;
    CDigitUsEdit m_editIdPrefix;
    CDigitUsEdit m_editIdNumber;
    CIdFieldEdit m_editTenant;

    ui::Bound<ui::CSpreadSheet> m_list{*this, IDC_LIST};
    ui::Bound<ui::CSpreadSheet> m_items{*this, IDC_ITEMS};
    ui::Bound<ui::Edit> m_name{*this, IDC_NAME};
    ui::Bound<ui::ComboBox> m_mode{*this, IDC_MODE};
};
