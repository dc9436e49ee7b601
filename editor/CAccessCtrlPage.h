// One access controller of the terminal (a card-reader unit with a display and buttons): its M_CARDDEV row,
// the guard destinations it serves and shows, and its flag in the device configuration; it also adds and
// deletes controllers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "core/EditControls.h"
#include "db/TermConstructRec.h"
#include "db/tables/CCardDevTable.h"
#include "editor/CEntryPage.h"
#include "platform/ui/Bound.h"
#include "platform/ui/CSpreadSheet.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/FillGuard.h"
#include "platform/ui/UiTypes.h"

class CAccessCtrlPage : public CEntryPage {
  public:
    enum : int {
        IDC_MY_AREA = 1135,
        IDC_IDLE_NAME = 1136,
        IDC_MODE_SETTING = 1137,
        IDC_OUTPUT_MKBRK = 1138,
        IDC_INPUT_MKBRK = 1139,
        IDC_SETMISS = 1122,
        IDC_SETMISS_LABEL = 1301,
        IDC_HOLDUP = 1157,
        IDC_HOLDUP_LABEL = 1302,
        IDC_CARDERR = 1141,
        IDC_CARDERR_LABEL = 1303,
        IDC_LEVEL = 1142,
        IDC_LEVEL_LABEL = 1304,
        IDC_IDLE_DSP = 1143,
        IDC_AREA_DSP = 1144,
        IDC_GRAPH_DSP = 1145,
        IDC_TEXT1 = 1146,
        IDC_TEXT2 = 1147,
        IDC_START_BTN = 1148,
        IDC_STOP_BTN = 1150,
        IDC_RETURN_BTN = 1151,
        IDC_TAG = 1152,
        IDC_KAIJO_MODE = 1153,
        IDC_KEY_OFF_OUTPUT = 1154,
        IDC_KEY_OFF_MODE = 1155,
        IDC_KEY_OFF_SEND = 1156,
        IDC_GRID = 1149,
        IDC_DELETE = 1024,
        IDC_ADD = 1023,
    };

    // A failed write's box: its text, caption and buttons (always with the error icon).
    struct Failure {
        const char* text;
        const char* caption;
        unsigned buttons = ui::mb::Ok;
        unsigned icon = ui::mb::IconError;
    };

    CAccessCtrlPage();

    void DoDataExchange(bool saving) override;
    bool OnInitDialog() override;

    // 1 saved, 0 not saved; `saveMode` as EditorMessages.h.
    int Save(int saveMode) override;
    // 1 blank fields and Yes, -1 blank fields and No, 0 none blank (no question).
    int CheckBlankFields();

  protected:
    void OnPrint() override;

  private:
    int Number() const;
    int Limit() const;
    void SetButtons();
    // Every input, the grid and the writing commands off: for a view-only user and after a failed read.
    void LockInputs();
    void Load();
    void OnAdd();
    void OnDelete();
    // Writes the row and the configuration flag in one transaction; false after the failing write's box. A
    // new controller takes its number (rec.ERIA_IDX) there, or the limit's box when the terminal has its
    // limit of controllers.
    bool WriteRow(CARDDEV_REC& rec, bool isNew);
    // Controller i's flag (0-based) in the configuration as it stands, inside the caller's transaction.
    bool UpdateFlag(std::size_t i, std::uint8_t present, const std::string& stamp);
    // `writes` with the item stamp in one transaction; false after the failing step's box (`thrown` for a
    // database error).
    bool Write(const std::string& stamp, const Failure& thrown,
               const std::function<const Failure*()>& writes);

    ui::Bound<ui::ComboBox> myArea_{*this, IDC_MY_AREA};
    ui::Bound<ui::ComboBox> kaijoMode_{*this, IDC_KAIJO_MODE};
    ui::Bound<ui::CSpreadSheet> grid_{*this, IDC_GRID};
    CNumEdit holdup_;
    CARDDEV_REC rec_;
    TERMCONSTRUCT_REC written_;  // the configuration row the last write left
    bool read_ = true;           // false after a failed read: the page then writes nothing
    int ctrlCount_ = 0;
};
