// Screen 04: the environment settings. Edits six fields of the settings record in memory; the settings file
// itself is written at exit. F4 deletes the communication log.
#pragma once

#include "core/AppSettings.h"
#include "platform/ui/Dialog.h"

class CEnvSettingsDlg : public ui::Dialog {
  public:
    static constexpr int kScreen = 4;
    static constexpr int IDC_HELP = 9;
    static constexpr int IDC_DELETE_LOG = 1155;
    static constexpr int IDC_SAVE = 1022;
    static constexpr int IDC_CARD_READER = 1038;
    static constexpr int IDC_LOGIN_USER = 1294;
    static constexpr int IDC_CMD2 = 1034;
    static constexpr int IDC_CMD1 = 1033;
    static constexpr int IDC_LOG = 1035;
    static constexpr int IDC_PORT = 1032;
    static constexpr int IDC_COMM_FORM = 1004;
    static constexpr int IDC_CMD_NOTE = 1036;

    explicit CEnvSettingsDlg(ui::Window* parent = nullptr);

    bool OnInitDialog() override;
    void OnOK() override {}  // Enter in a field never closes the screen
    void OnCancel() override;
    bool PreTranslateMessage(const ui::KeyMessage& message) override;

    void OnSave();
    void OnDeleteLog();
    void OnHelp();
    // 1 when Settings was replaced; `ask` 1 asks for confirmation first.
    int SaveEnvSettings(int ask);

  private:
    void FillControls();
    void OnChange();
    int CollectSettings(AppSettings& copy);

    bool changed_ = false;
    bool filled_ = false;
};
