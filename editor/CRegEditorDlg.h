// The registration editor: a tree of setting nodes for the current terminal on the left and, in one page
// area on the right, the page of the selected node. Pages reach it by posted messages (EditorMessages.h).
#pragma once

#include <array>
#include <memory>

#include "editor/CEditorPage.h"
#include "platform/ui/Bound.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Tree.h"

class CRegEditorDlg : public ui::Dialog {
  public:
    static constexpr int kScreen = 13;
    enum : int { IDC_TREE = 1086, IDC_PAGE_AREA = 1087, IDC_USER = 1075, IDC_DEFAULT = 1296 };

    explicit CRegEditorDlg(ui::Window* parent = nullptr);
    ~CRegEditorDlg() override;

    bool OnInitDialog() override;
    bool PreTranslateMessage(const ui::KeyMessage& message) override;
    void OnCancel() override {}  // the editor ends only through a page's close

    void ShowPage(int pageNumber);
    void HideAllPages();
    void UpdateCaption();
    void BuildTree();

    // The page shown, and its number (0 none).
    CEditorPage* CurrentPage() const { return page_.get(); }
    int CurrentPageNumber() const { return pageNumber_; }
    int TreeReady = 0;
    int GuardCount = 0;

    // Node handles, 0 where a node does not exist; the arrays are filled from index 0 without gaps.
    ui::TreeItem RootNode = 0, TermNode = 0, GuardListNode = 0, SharedAreaNode = 0, SystemNode = 0,
                 ContactNode = 0, InputParentNode = 0, OutputParentNode = 0, CtrlParentNode = 0, CardNode = 0,
                 DisarmPinNode = 0, GroupNode = 0, ScheduleNode = 0, SpecialDayNode = 0, EntryExitNode = 0,
                 LanMailNode = 0;
    std::array<ui::TreeItem, 64> GuardNodes{};
    std::array<ui::TreeItem, 4> SystemNodes{};
    std::array<ui::TreeItem, 10> InputNodes{};
    std::array<ui::TreeItem, 10> OutputNodes{};
    struct CtrlTriplet {
        ui::TreeItem controller = 0, access = 0, unlockPin = 0;
    };
    std::array<CtrlTriplet, 64> CtrlNodes{};

    ui::Tree& Tree() { return *tree_; }

  private:
    // The page a node shows and the context handed to it; page 0 for a node without a page.
    struct NodeTarget {
        int page = 0;
        int entryNumber = 0;
        int guardIndex = -1;
        int focusForNew = 0;
    };
    NodeTarget TargetOf(ui::TreeItem node) const;

    bool OnSelChanging(ui::TreeItem oldItem);
    void OnSelChanged(ui::TreeItem newItem);
    void ShowCardNode();
    bool ReadGuardDestinations();
    bool ReadDeviceConfig();

    void InsertGuardNodes();
    void DeleteGuardNodes();
    template <std::size_t N>
    void InsertDeviceNodes(std::array<ui::TreeItem, N>& nodes, ui::TreeItem parent, bool input);
    void InsertCtrlNodes();
    void DeleteCtrlNodes();
    template <std::size_t N>
    static void DeleteNodes(ui::Tree& tree, std::array<ui::TreeItem, N>& nodes);

    enum class NewEntry { None, Guard, Input, Output, Ctrl };
    void RemoveNewEntry(NewEntry kind);

    ui::LResult OnGuardAdd();
    ui::LResult OnDeviceAdd(NewEntry kind);
    ui::LResult OnGuardSaved(ui::WParam number, ui::LParam saveMode);
    ui::LResult OnGuardRenamed(ui::LParam number);
    ui::LResult OnDeviceSaved(NewEntry kind, ui::WParam number, ui::LParam saveMode);
    ui::LResult OnGuardDeleted();
    ui::LResult OnDeviceDeleted(NewEntry kind);
    ui::LResult OnModeChanged(ui::WParam recreate, ui::LParam newMode);
    // The basic data's mode word := the terminal's mode. false after its box: the terminal then takes back
    // the mode the basic data holds.
    bool WriteModeWord();

    ui::Bound<ui::Tree> tree_{*this, IDC_TREE};
    std::unique_ptr<CEditorPage> page_;
    int pageNumber_ = 0;
    NewEntry pendingRemoval_ = NewEntry::None;
};
