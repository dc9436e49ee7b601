// Screen 04: the environment settings. Edits six fields of the settings record in memory; the settings file
// itself is written at exit. F4 deletes the communication log.
#pragma once

#include <cstdint>

#include "core/AppSettings.h"
#include "core/ControlIds.h"
#include "platform/ui/Bound.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Label.h"

// The operation-log entry of an update of the settings ("環境設定" "更新") with its result (OpeLogResult), by
// the logged-in user: the screen's save, and the settings file that could not take them at exit.
void WriteEnvSettingsLog(std::uint16_t result);

class CEnvSettingsDlg : public ui::Dialog {
  public:
    static constexpr int kScreen = 4;
    static constexpr int IDC_HELP = ids::IDC_HELP;
    static constexpr int IDC_DELETE_LOG = 1155;
    static constexpr int IDC_SAVE = ids::IDC_SAVE;
    static constexpr int IDC_CARD_READER = 1038;
    static constexpr int IDC_LOGIN_USER = ids::IDC_LOGIN_USER;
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

    void OnSave();
    void OnDeleteLog();
    void OnHelp();
    // 1 when Settings was replaced; `ask` 1 asks for confirmation first.
    int SaveEnvSettings(int ask);

  private:
    void FillControls();
    void OnChange();
    int CollectSettings(AppSettings& copy);

    ui::Bound<ui::ComboBox> form_{*this, IDC_COMM_FORM};
    ui::Bound<ui::ComboBox> port_{*this, IDC_PORT};
    ui::Bound<ui::ComboBox> log_{*this, IDC_LOG};
    ui::Bound<ui::ComboBox> reader_{*this, IDC_CARD_READER};
    ui::Bound<ui::Edit> cmd1_{*this, IDC_CMD1};
    ui::Bound<ui::Edit> cmd2_{*this, IDC_CMD2};
    ui::Bound<ui::Label> cmdNote_{*this, IDC_CMD_NOTE};
    bool changed_ = false;
};
