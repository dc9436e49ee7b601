// The terminal's own page: property name, terminal mode, display devices and the cameras of the image IP
// devices, the device counts, and the commands that add guard destinations and devices. Its save writes the
// camera, device-configuration, basic-data and terminal-list rows together, and carries out a change of the
// terminal mode.
#pragma once

#include "core/OperationLog.h"
#include "db/TermConstructRec.h"
#include "db/TermInfoRec.h"
#include "db/tables/CCameraDevInfoTable.h"
#include "db/tables/CKeibisakiTable.h"
#include "db/tables/CKihonTable.h"
#include "editor/CEditorPage.h"
#include "platform/ui/Bound.h"
#include "platform/ui/CSpreadSheet.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/FillGuard.h"

class CDeviceConfigPage : public CEditorPage {
  public:
    enum : int {
        IDC_DISPLAY_ID = 1076,
        IDC_NAME = 1077,
        IDC_TENANT = 1202,
        IDC_MODE = 1208,
        IDC_DEVICE_GRID = 1091,
        IDC_DISPLAYS = 1094,
        IDC_CAMERA_GRID = 1092,
        IDC_ADD_GUARD = 1079,
        IDC_ADD_INPUT = 1080,
        IDC_ADD_OUTPUT = 1081,
        IDC_ADD_CTRL = 1082,
    };

    CDeviceConfigPage();

    bool OnInitDialog() override;
    int ConfirmLeave() override;

    // The save; `saveMode` as EditorMessages.h. 1 saved or a mode rebuild started, 0 not saved.
    int Save(int saveMode);

  protected:
    bool SaveForClose() override;
    void OnSave() override;
    void OnPrint() override;

  private:
    void SetupGrids();
    void ApplyAuthority();
    // Reads the rows and fills the page; false (after its box) when a row could not be read.
    bool Load();
    void OnAdd(int button);
    // The camera rows' check and their values into the records; false after the box of the first fault.
    bool CollectCameras();
    // Writes the page's rows in one transaction; the failing write's box text, or nullptr when committed. The
    // terminal's own guard destination, when there is one to make, takes its number there: `guardsFull`
    // itself when the terminal has its limit of destinations.
    const char* WriteRows(KEIBISAKI_REC* ownGuard, const std::string& guardsFull, const KIHON_REC& kihon,
                          const TERMINFO_REC& terminal);

    ui::Bound<ui::Edit> name_{*this, IDC_NAME};
    ui::Bound<ui::ComboBox> mode_{*this, IDC_MODE};
    ui::Bound<ui::ComboBox> displays_{*this, IDC_DISPLAYS};
    ui::Bound<ui::CSpreadSheet> devices_{*this, IDC_DEVICE_GRID};
    ui::Bound<ui::CSpreadSheet> cameras_{*this, IDC_CAMERA_GRID};
    TERMCONSTRUCT_REC config_;
    CAMERA_DEVINFO_REC camera_;
    int inputCount_ = 0;
    int outputCount_ = 0;
    int ctrlCount_ = 0;
    bool modeChange_ = false;
    OpeLogEntry log_;
};
