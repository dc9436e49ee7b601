// Screen 05: user registration. Lists the accounts of M_USER in a grid and adds, changes and deletes them.
// Stored passwords are hashes, so a listed account shows an empty password: a change needs a new one.
#pragma once

#include <string>

#include "app/CUserTable.h"
#include "core/ControlIds.h"
#include "core/OperationLog.h"
#include "core/UserRec.h"
#include "platform/ui/Bound.h"
#include "platform/ui/CSpreadSheet.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Edit.h"

class CUserRegDlg : public ui::Dialog {
  public:
    static constexpr int kScreen = 5;
    static constexpr int IDC_NEW = ids::IDC_NEW;
    static constexpr int IDC_LOGIN_USER = ids::IDC_MENU_USER;
    static constexpr int IDC_DELETE = ids::IDC_DELETE;
    static constexpr int IDC_CONFIRM = 1028;
    static constexpr int IDC_PASSWORD = 1027;
    static constexpr int IDC_NAME = 1026;
    static constexpr int IDC_SAVE = ids::IDC_SAVE;
    static constexpr int IDC_HELP = ids::IDC_HELP;
    static constexpr int IDC_AUTHORITY = 1030;
    static constexpr int IDC_GRID = 1176;

    explicit CUserRegDlg(ui::Window* parent = nullptr);

    bool OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override;

    void OnSave();
    void OnNew();
    void OnDelete();
    void OnHelp();
    void OnChange();
    void OnGridRowChange(int row, int newRow, bool& keep);

    // 1 with `out` filled (its password as a hash); 0 refused after a message.
    int CollectUser(USER_REC& out);
    // 1 saved; 0 not (refused, not confirmed or the write failed). `ask` asks for confirmation first.
    int SaveUser(int ask);
    void LoadUserList(const std::string& selectName);

  private:
    void SetupGrid();
    // Shows an entry of UserList in the detail fields without counting it as an edit.
    void ShowEntry(int row);
    void EnableButtons(bool save, bool add, bool remove);
    int ActiveRow() const;
    int RowCount() const;

    ui::Bound<ui::Edit> m_name{*this, IDC_NAME};
    ui::Bound<ui::Edit> m_password{*this, IDC_PASSWORD};
    ui::Bound<ui::Edit> m_confirm{*this, IDC_CONFIRM};
    ui::Bound<ui::ComboBox> m_authority{*this, IDC_AUTHORITY};
    ui::Bound<ui::CSpreadSheet> m_grid{*this, IDC_GRID};
    int m_bModified = 0;
    int m_bNewMode = 0;
    CUserTable m_userTable;
    OpeLogEntry m_opeLog;
};
