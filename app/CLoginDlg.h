// Screen 99: the login. Checks a user name and password against the administrator account and M_USER, then
// makes that user the logged-in user and sets the connection form.
#pragma once

#include "core/ControlIds.h"
#include "core/UserRec.h"
#include "platform/ui/Bound.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Edit.h"

class CLoginDlg : public ui::Dialog {
  public:
    static constexpr int kScreen = 99;
    static constexpr int IDC_USER_ID = 1002;
    static constexpr int IDC_PASSWORD = 1003;
    static constexpr int IDC_COMM_FORM = 1004;
    static constexpr int IDC_HELP = ids::IDC_HELP;

    explicit CLoginDlg(ui::Window* parent = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnHelp();
    // Enter walks the three fields in a ring (the keys of the table run in the dialog's own step).
    bool PreTranslateMessage(const ui::KeyMessage& message) override;

    // 1 accepted with `out` filled; 0 refused after a message.
    int CheckLogin(USER_REC& out);

    int m_bCancelled = 0;

  private:
    int CheckAdministrator(const std::string& password, USER_REC& out);

    ui::Bound<ui::Edit> userId_{*this, IDC_USER_ID};
    ui::Bound<ui::Edit> password_{*this, IDC_PASSWORD};
    ui::Bound<ui::ComboBox> form_{*this, IDC_COMM_FORM};
};
