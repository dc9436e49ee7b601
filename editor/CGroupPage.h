// The terminal's groups of guard destinations: 64 tenant master groups and 8 patrol groups, each a name and
// up to eight member destinations, one tab per kind with the group list and the destinations to tick
// (M_TENANTO_GRP and M_JYUNKAI_GRP, one row per group number).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "editor/CEditorPage.h"
#include "platform/ui/Bound.h"
#include "platform/ui/CSpreadSheet.h"
#include "platform/ui/TabControl.h"

class CGroupPage : public CEditorPage {
  public:
    enum : int {
        IDC_TAB = 1163,
        IDC_TENANT_LIST = 1158,
        IDC_TENANT_DESTS = 1153,
        IDC_PATROL_LIST = 1162,
        IDC_PATROL_DESTS = 1154,
        IDC_DELETE = 1155,
    };
    static constexpr int kTenant = 0;
    static constexpr int kPatrol = 1;
    static constexpr int kMembers = 8;

    // One group: its name (sixteen "_" for none) and its members' guard-destination numbers (0 empty).
    struct GroupEntry {
        std::string name;
        std::array<int, kMembers> members{};
        bool operator==(const GroupEntry&) const = default;
    };

    CGroupPage();

    bool OnInitDialog() override;
    void OnShowWindow(bool show) override;
    int ConfirmLeave() override;
    bool IsModified() const override { return kinds_[0].modified || kinds_[1].modified; }

    const std::vector<GroupEntry>& Loaded(int kind) const {
        return kinds_[static_cast<std::size_t>(kind)].loaded;
    }
    const std::vector<GroupEntry>& Edited(int kind) const {
        return kinds_[static_cast<std::size_t>(kind)].edited;
    }
    int CurrentTab() const { return currentTab_; }

  protected:
    bool SaveForClose() override;
    void OnSave() override;
    void OnPrint() override;
    bool PrintNeedsSave() const override { return kinds_[static_cast<std::size_t>(currentTab_)].modified; }

  private:
    // What the two tabs share: one kind of group with its table, its lists and its copies.
    struct Kind {
        int groups;
        int selector;  // CGroupTable's table selector
        const char* readError;
        const char* writeError;
        ui::Bound<ui::CSpreadSheet> list;
        ui::Bound<ui::CSpreadSheet> dests;
        std::vector<GroupEntry> loaded;
        std::vector<GroupEntry> edited;
        bool modified = false;
    };
    Kind& KindOf(int tab) { return kinds_[static_cast<std::size_t>(tab)]; }

    void SetupGrids();
    void SetupList(Kind& kind, double numberWidth);
    void RefreshDestinationLists();
    void ReadDestinationNumbers();
    void LoadGroups();
    void FillGroupGrids();
    void ShowTab(int tab);
    void ShowGroupMembers(int tab, int row);
    void OnDestinationClicked(int tab, int row, bool checked);
    void SetMembership(int tab, int destRow, bool checked);
    void OnDelete();
    // Collects the names and puts the members in stored order; false with the first refusal shown.
    bool ValidateGroups();
    void GoToRejectedGroup();
    bool WriteGroups();
    // The check and the writes of a save, after which the edited copies are as before; true when written.
    enum class Asking { No, Yes };
    bool CheckAndWrite(Asking ask);

    std::array<Kind, 2> kinds_;
    ui::Bound<ui::TabControl> tab_{*this, IDC_TAB};
    std::vector<int> destNumbers_;
    int currentTab_ = 0;
    int errorTab_ = 0;
    int errorRow_ = 0;
};
