// Screen 03, backup/restore: back up the ticked terminals of the management database into a folder, or
// restore the ticked complete sets found in a folder.
#pragma once

#include <string>
#include <vector>

#include "backup/BackupProcedures.h"
#include "core/ControlIds.h"
#include "platform/ui/Bound.h"
#include "platform/ui/CSpreadSheet.h"
#include "platform/ui/Dialog.h"

class CBackupRestoreDlg : public ui::Dialog {
  public:
    // Formatted with %02d into the title, giving "03", and passed to OpenHelpPage.
    static constexpr int kScreen = 3;
    static constexpr int IDC_BACKUP = 1173;
    static constexpr int IDC_RESTORE = 1174;
    static constexpr int IDC_FOLDER = 1175;
    static constexpr int IDC_GRID = 1176;
    static constexpr int IDC_FOLDER_GROUP = 1177;
    static constexpr int IDC_BROWSE = 1178;
    static constexpr int IDC_SELECT_ALL = 1179;
    static constexpr int IDC_HELP = ids::IDC_HELP;
    // ID of the hidden, disabled default button that takes Enter away from the fields.
    static constexpr int IDC_DUMMY = 1079;

    // Grid columns.
    static constexpr int kColCheck = 1;
    static constexpr int kColName = 2;
    static constexpr int kColTermId = 3;
    static constexpr int kColTenant = 4;
    static constexpr int kColKind = 5;

    explicit CBackupRestoreDlg(ui::Window* parent = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;

    int Mode() const { return mode_; }
    int RowCount() const { return rowCount_; }

  private:
    struct Row {
        std::string termId;
        std::string name;
        std::string tenant;
        std::string kind;
    };

    void InitGrid();
    void FillBackupGrid();
    void FillGrid(std::vector<Row> rows);
    void ClearGrid();
    void ListRestoreSets();
    void OnBackupMode();
    void OnRestoreMode();
    void OnFolderChange();
    void OnBrowse();
    void OnSelectAll();
    void OnHelp();
    void SetBusy(bool busy);
    void EnableRunControls(bool enable);

    // Holds the folder for listing, backup and restore, with the error and message callbacks the
    // constructor gives it.
    backup::BackupProcedures procs_;
    int mode_ = 0;  // 0 backup, 1 restore
    // Data rows in the grid, counted from row 1.
    int rowCount_ = 0;
    // True while the folder browser is open, so OnBrowse refuses to open a second one.
    bool browsing_ = false;
    ui::CSpreadSheet& Grid() const;
    // The grid control with ID IDC_GRID, reached through Grid().
    ui::Bound<ui::CSpreadSheet> grid_{*this, IDC_GRID};
};
