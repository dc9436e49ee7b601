// "カード設定": the IC cards of the current terminal in four lists on four tabs (customer, patrol, master,
// maintenance), each in its own grid. Cards come in from the card reader thread or by typing; F2 checks and
// saves the changed lists, F4 empties a row, "自動発行" fills empty serials. The lists' rules, loads and
// saves are in cards/; this page shows them and keeps which rows were edited.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "cards/CardListRules.h"
#include "editor/CEditorPage.h"
#include "platform/ui/Bound.h"
#include "platform/ui/Button.h"
#include "platform/ui/CSpreadSheet.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Label.h"
#include "platform/ui/TabControl.h"

struct CardReadRecord;

class CCardRegPage : public CEditorPage {
  public:
    enum : int {
        IDC_AUTO_ISSUE = 1023,
        IDC_CUSTOMER_GRID = 1152,
        IDC_GUARD_GRID = 1153,
        IDC_ALL_DEST = 1154,
        IDC_DELETE = 1155,
        IDC_PATROL_GRID = 1156,
        IDC_MAINT_GRID = 1157,
        IDC_OPE_MODE = 1167,
        IDC_READER = 1168,
        IDC_TAB = 1151,
        IDC_GROUP_GRID = 1210,
        IDC_MASTER_GRID = 1211,
        IDC_STATUS = 1299,
    };

    CCardRegPage();
    ~CCardRegPage() override;

    bool OnInitDialog() override;
    void OnShowWindow(bool show) override;
    int ConfirmLeave() override { return CheckLeavePage(); }
    bool AsksOnEveryLeave() const override { return true; }
    // Whether the list of the current tab holds unsaved edits (printing waits for a save).
    bool IsModified() const override;

    int CheckLeavePage();
    void SelectTab(int tab, bool focus);
    void ShowTabCell(int tab, int row, int column);
    int CurrentTab() const { return tab_; }
    bool ListChanged(int list) const { return changed_[static_cast<std::size_t>(list)]; }
    bool ListLoaded(int list) const { return loaded_[static_cast<std::size_t>(list)]; }
    ui::CSpreadSheet& Grid(int list) const;
    ui::CSpreadSheet& GuardGrid() const { return *guard_; }
    ui::CSpreadSheet& GroupGrid() const { return *group_; }

  protected:
    bool ConfirmClose() override { return CheckLeavePage() != 0; }
    bool SaveForClose() override { return SaveChanged(false); }
    void OnSave() override;
    void OnPrint() override;

  private:
    void SetupGrids();
    void SetupCardGrid(int list);
    void LoadList(int list);
    void ShowList(int list, const cards::CardList& rows);
    void LockColumns(int list);
    cards::CardLists ReadLists() const;
    cards::CardContext Context() const;
    void MarkRow(int list, int row);
    void ResetPage();
    void Attach(bool on);

    bool ValidateChanged();
    bool SaveChanged(bool askFirst);
    bool SaveList(int list, bool ask);

    void OnReaderStatus(ui::WParam status);
    void OnCardRead(std::unique_ptr<CardReadRecord> read);
    void OnCellChange(int list, int col, int row);
    void OnLeaveCell(int list, ui::GridEventArgs& e);
    void ShowCustomerAreas(int row);
    void OnGuardDestClick(int row);
    void OnAllDestinations();
    void ApplyAllDestinations();
    void ShowMasterGroups(int row);
    void OnGroupClick(int row);
    void OnDelete();
    void OnAutoIssue();
    void OnTabChange();
    void SetStatus(const std::string& text);

    ui::Bound<ui::CSpreadSheet> customer_{*this, IDC_CUSTOMER_GRID};
    ui::Bound<ui::CSpreadSheet> guard_{*this, IDC_GUARD_GRID};
    ui::Bound<ui::CSpreadSheet> patrol_{*this, IDC_PATROL_GRID};
    ui::Bound<ui::CSpreadSheet> master_{*this, IDC_MASTER_GRID};
    ui::Bound<ui::CSpreadSheet> group_{*this, IDC_GROUP_GRID};
    ui::Bound<ui::CSpreadSheet> maint_{*this, IDC_MAINT_GRID};
    ui::Bound<ui::TabControl> tabs_{*this, IDC_TAB};
    ui::Bound<ui::ComboBox> opeMode_{*this, IDC_OPE_MODE};
    ui::Bound<ui::ComboBox> reader_{*this, IDC_READER};
    ui::Bound<ui::Label> status_{*this, IDC_STATUS};
    ui::Bound<ui::Button> allDest_{*this, IDC_ALL_DEST};

    int tab_ = 0;
    bool shown_ = false;
    bool attached_ = false;
    std::array<bool, cards::kLists> loaded_{};
    std::array<bool, cards::kLists> changed_{};
    std::array<bool, cards::kLists> events_{};
    std::array<std::vector<bool>, cards::kLists> rowChanged_;
};
