// The line and basic-data page: the terminal's own line, incoming-call limits, report settings, the contact
// card reader, periodic report, battery test, line change, card operation mode and automatic upload, all in
// the terminal's M_KIHON row.
#pragma once

#include "core/EditControls.h"
#include "db/tables/CKihonTable.h"
#include "editor/CEditorPage.h"
#include "editor/LinePageRules.h"
#include "platform/ui/Bound.h"
#include "platform/ui/CSpreadSheet.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/FillGuard.h"

class CLinePage : public CEditorPage {
  public:
    enum : int {
        IDC_LINE_KIND = 1111,
        IDC_TELNO = 1082,
        IDC_SUBADDRESS = 1128,
        IDC_DBIT = 1112,
        IDC_CHARGE = 1113,
        IDC_RINGS_UNSET = 1084,
        IDC_RINGS_SET = 1085,
        IDC_NUMBER_DISPLAY = 1114,
        IDC_ANSWER_GRID = 1115,
        IDC_CALL_PRIORITY = 1116,
        IDC_DIAL_AUTO = 1117,
        IDC_KEYBOX_KIND = 1120,
        IDC_KEYBOX_TENANT = 1086,
        IDC_LP = 1118,
        IDC_MK = 1119,
        IDC_TEIJI_DAY = 1087,
        IDC_TEIJI_TIME = 1088,
        IDC_TEIJI_TUHO = 1095,
        IDC_BATTERY = 1123,
        IDC_BATTERY_DAY = 1089,
        IDC_BATTERY_TIME = 1090,
        IDC_LINE_CHANGE = 1124,
        IDC_LINE_CHANGE_PIN = 1091,
        IDC_SETMISS = 1122,
        IDC_DANSEN = 1125,
        IDC_CARD_MODE = 1126,
        IDC_AUTO_UPLOAD = 1127,
    };

    CLinePage();

    void DoDataExchange(bool saving) override;
    bool OnInitDialog() override;
    void OnShowWindow(bool show) override;
    int ConfirmLeave() override;
    bool AsksOnEveryLeave() const override { return true; }
    // Compares what the controls hold with the loaded row.
    bool IsModified() const override;

    const KIHON_REC& Loaded() const { return loaded_; }

  protected:
    bool SaveForClose() override;
    void OnSave() override;

  private:
    enum class SaveFrom { Key, Close };
    // Everything after the input check: questions, write, card clearing. 1 saved, 0 refused or failed.
    int Save(SaveFrom from);
    bool LoadData();
    void ShowData();
    editor::LinePageInput ReadControls() const;
    int CollectData();
    int ShowInputError(int code);
    void InitAnswerGrid();
    void EnableForMode(bool enable);
    // -1 when a count could not be read.
    int CountCards() const;

    ui::Bound<ui::ComboBox> lineKind_{*this, IDC_LINE_KIND};
    ui::Bound<ui::CSpreadSheet> answers_{*this, IDC_ANSWER_GRID};
    CCharSetEdit telno_, subaddress_, lineChangePin_;
    CNumEdit ringsUnset_, ringsSet_, tenant_, teijiDay_, batteryDay_;
    CTimeEdit teijiTime_, batteryTime_;
    KIHON_REC loaded_;
    KIHON_REC current_;
    bool rowRead_ = false;
};
