/*
 * Hosts the terminal's node tree and shows one editing page at a time in the page area. BuildTree
 * creates the nodes from the current terminal, the guard destination cache and the device
 * configuration. TargetOf maps a node back to a page number, an entry number, a guard cache index
 * and a control to focus for a new entry. Before the selection moves, OnSelChanging runs the shown
 * page's leave check and may mark an unsaved new entry for removal; OnSelChanged removes it and
 * calls ShowPage, which destroys the old page. Messages from the pages clear TreeReady, rebuild
 * the affected nodes from reread caches and choose the selection.
 */
#include "editor/CRegEditorDlg.h"

#include <algorithm>

#include "core/AppState.h"
#include "db/CTermInfoTable.h"
#include "db/DeviceConfig.h"
#include "db/TermList.h"
#include "db/tables/CCardTable.h"
#include "db/tables/CGroupListTable.h"
#include "db/tables/CKihonTable.h"
#include "db/tables/GroupCaches.h"
#include "db/tables/GuardDestCache.h"
#include "editor/EditorMessages.h"
#include "editor/EditorPages.h"
#include "editor/GridPage.h"
#include "editor/KihonRow.h"
#include "editor/TermModeRebuild.h"
#include "platform/text/Text.h"
#include "platform/ui/Control.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WaitCursor.h"

namespace {

ui::DialogTemplate EditorTemplate() {
    using ui::ControlKind;
    namespace st = ui::style;
    ui::DialogTemplate t;
    t.id = 164;
    t.caption = "警備先情報登録";
    t.cx = 579;
    t.cy = 451;
    t.font = ui::FontDesc{"ＭＳ ゴシック", 10};
    t.style = ui::dialog_style::NoCloseBox;
    t.controls = {
        {CRegEditorDlg::IDC_TREE, ControlKind::Tree, "", 7, 7, 141, 437, st::TreeLines},
        {-1, ControlKind::Label, "ログインユーザ", 420, 10, 60, 12, st::CenterV},
        {CRegEditorDlg::IDC_USER, ControlKind::Label, "", 482, 8, 90, 14, st::Sunken | st::CenterV},
        {CRegEditorDlg::IDC_PAGE_AREA, ControlKind::GroupBox, "", 157, 32, 418, 412, st::Hidden},
        {CRegEditorDlg::IDC_DEFAULT, ControlKind::Button, "Button1", 0, 0, 1, 1,
         st::Default | st::Hidden | st::Disabled},
    };
    return t;
}

// The number a node text begins with ("03-名前", "07", "00 新規入力装置").
int NumberOf(const std::string& nodeText) {
    return text::AtoI(nodeText.substr(0, 2));
}

template <std::size_t N>
int IndexIn(const std::array<ui::TreeItem, N>& nodes, ui::TreeItem item) {
    // Unused slots in the node arrays hold 0, so without this check a null item would match the
    // first empty slot.
    if (item == 0)
        return -1;
    const auto found = std::find(nodes.begin(), nodes.end(), item);
    return found == nodes.end() ? -1 : static_cast<int>(found - nodes.begin());
}

std::string GuardNodeText(const KEIBISAKI_REC& rec) {
    return rec.KEIBISAKI_NO + "-" + rec.KEIBISAKI_NAME;
}

}  // namespace

CRegEditorDlg::CRegEditorDlg(ui::Window* parent) : ui::Dialog(EditorTemplate(), parent) {
    // The page is destroyed before the dialog ends, as the destructor also does.
    MapMessage(WM_PAGE_CLOSE, [this](ui::WParam, ui::LParam) {
        HideAllPages();
        EndDialog(ui::IDCANCEL);
        return 0;
    });
    MapMessage(WM_GUARD_ADD, [this](ui::WParam, ui::LParam) { return OnGuardAdd(); });
    MapMessage(WM_INPUTDEV_ADD, [this](ui::WParam, ui::LParam) { return OnDeviceAdd(NewEntry::Input); });
    MapMessage(WM_OUTPUTDEV_ADD, [this](ui::WParam, ui::LParam) { return OnDeviceAdd(NewEntry::Output); });
    MapMessage(WM_ACCESSCTRL_ADD, [this](ui::WParam, ui::LParam) { return OnDeviceAdd(NewEntry::Ctrl); });
    MapMessage(WM_GUARD_SAVED, [this](ui::WParam w, ui::LParam l) { return OnGuardSaved(w, l); });
    MapMessage(WM_GUARD_RENAMED, [this](ui::WParam, ui::LParam l) { return OnGuardRenamed(l); });
    MapMessage(WM_INPUTDEV_SAVED,
               [this](ui::WParam w, ui::LParam l) { return OnDeviceSaved(NewEntry::Input, w, l); });
    MapMessage(WM_OUTPUTDEV_SAVED,
               [this](ui::WParam w, ui::LParam l) { return OnDeviceSaved(NewEntry::Output, w, l); });
    MapMessage(WM_ACCESSCTRL_SAVED,
               [this](ui::WParam w, ui::LParam l) { return OnDeviceSaved(NewEntry::Ctrl, w, l); });
    MapMessage(WM_GUARD_DELETED, [this](ui::WParam, ui::LParam) { return OnGuardDeleted(); });
    MapMessage(WM_INPUTDEV_DELETED,
               [this](ui::WParam, ui::LParam) { return OnDeviceDeleted(NewEntry::Input); });
    MapMessage(WM_OUTPUTDEV_DELETED,
               [this](ui::WParam, ui::LParam) { return OnDeviceDeleted(NewEntry::Output); });
    MapMessage(WM_ACCESSCTRL_DELETED,
               [this](ui::WParam, ui::LParam) { return OnDeviceDeleted(NewEntry::Ctrl); });
    MapMessage(WM_TERM_RENAMED, [this](ui::WParam, ui::LParam) {
        if (TermNode != 0)
            tree_->SetItemText(TermNode, CurrentTerminal.TERM_NAME);
        return 0;
    });
    MapMessage(WM_MODE_CHANGED, [this](ui::WParam w, ui::LParam l) { return OnModeChanged(w, l); });
}

CRegEditorDlg::~CRegEditorDlg() {
    HideAllPages();
}

void CRegEditorDlg::UpdateCaption() {
    // With no terminal chosen, the caption leaves out the mode.
    if (CurrentTerminal.TERM_ID.empty()) {
        SetWindowText(text::StrPrintf("%02d:警備先情報登録", kScreen));
        return;
    }
    SetWindowText(text::StrPrintf("%02d:警備先情報登録 (%s)", kScreen, TerminalModeName(Settings.PcMode)));
}

bool CRegEditorDlg::OnInitDialog() {
    // While TreeReady is 0, OnSelChanged shows no page, so building the tree and selecting nodes
    // below create nothing.
    TreeReady = 0;
    UpdateCaption();
    SetDlgItemText(IDC_USER, CurrentUser.USER_NAME);
    tree_->SetChangingHandler([this](ui::TreeItem oldItem, ui::TreeItem) { return OnSelChanging(oldItem); });
    tree_->SetChangedHandler([this](ui::TreeItem, ui::TreeItem newItem) { OnSelChanged(newItem); });
    if (!ReadGuardDestinations() || !ReadDeviceConfig())
        return false;
    BuildTree();
    for (const ui::TreeItem node :
         {RootNode, TermNode, GuardListNode, SystemNode, InputParentNode, OutputParentNode, CtrlParentNode})
        if (node != 0)
            tree_->Expand(node);
    // Both selections run while TreeReady is 0. The page for TermNode is then shown directly, and
    // ShowPage takes its context from the selected TermNode.
    tree_->SelectItem(RootNode);
    tree_->SelectItem(TermNode);
    TreeReady = 1;
    ShowPage(page::DeviceConfig);
    return true;
}

bool CRegEditorDlg::ReadGuardDestinations() {
    // A negative count means the read failed; any other value is the number of cached
    // destinations.
    GuardCount = LoadGuardDestCache();
    if (GuardCount >= 0)
        return true;
    editor::ErrorBox(this, "警備先情報の読み込みに失敗しました", "読込");
    return false;
}

bool CRegEditorDlg::ReadDeviceConfig() {
    // LoadDeviceConfig returns 0 on failure.
    if (LoadDeviceConfig() != 0)
        return true;
    editor::ErrorBox(this, "機器構成情報の読み込みに失敗しました", "読込");
    return false;
}

void CRegEditorDlg::BuildTree() {
    ui::Tree& tree = *tree_;
    RootNode = tree.InsertItem("警備先端末登録");
    TermNode = tree.InsertItem(CurrentTerminal.TERM_NAME, RootNode);
    GuardListNode = tree.InsertItem("警備先一覧", TermNode);
    SystemNode = tree.InsertItem("システム設定", TermNode);
    ContactNode = tree.InsertItem("送信機(接点入出力)設定", TermNode);
    InputParentNode = tree.InsertItem("入力増設装置(接点入出力)設定", TermNode);
    const int pcMode = Settings.PcMode;
    // The output parent exists only in modes 0 and 1. Otherwise it stays 0, and no output device
    // nodes are made.
    OutputParentNode =
        (pcMode == 0 || pcMode == 1) ? tree.InsertItem("出力増設装置(接点出力)設定", TermNode) : 0;
    CtrlParentNode = tree.InsertItem("ｱｸｾｽｺﾝﾄﾛｰﾗ設定", TermNode);
    CardNode = tree.InsertItem("カード設定", TermNode);
    DisarmPinNode = tree.InsertItem("解錠用暗証番号設定", TermNode);
    GroupNode = tree.InsertItem("警備先グループ設定", TermNode);
    InsertGuardNodes();
    // All four slots are reset, so the signal-code slot stays 0 outside modes 1 and 3 rather than
    // keeping a handle from an earlier build.
    SystemNodes = {};
    SystemNodes[0] = tree.InsertItem("基本データ設定", SystemNode);
    SystemNodes[1] = tree.InsertItem("特定データ(回線)設定", SystemNode);
    SystemNodes[2] = tree.InsertItem("特定データ(メール)設定", SystemNode);
    if (pcMode == 1 || pcMode == 3)
        SystemNodes[3] = tree.InsertItem("特定データ(3桁信号)設定", SystemNode);
    InsertDeviceNodes(InputNodes, InputParentNode, true);
    if (OutputParentNode != 0)
        InsertDeviceNodes(OutputNodes, OutputParentNode, false);
    InsertCtrlNodes();
    // The four simple-schedule nodes exist only for TUHO_MODE 2 or 3. Otherwise they are 0, which
    // TargetOf never matches because a null node returns before the comparisons.
    const bool simpleSchedule = CurrentTerminal.TUHO_MODE == 2 || CurrentTerminal.TUHO_MODE == 3;
    ScheduleNode = simpleSchedule ? tree.InsertItem("簡易スケジュール", TermNode) : 0;
    SpecialDayNode = simpleSchedule ? tree.InsertItem("特定日", TermNode) : 0;
    EntryExitNode = simpleSchedule ? tree.InsertItem("簡易入退", TermNode) : 0;
    LanMailNode = simpleSchedule ? tree.InsertItem("ＩＰアドレス・メール設定", TermNode) : 0;
}

void CRegEditorDlg::InsertGuardNodes() {
    GuardNodes = {};
    // The count is clamped to the node array, so a negative (failed) count inserts no nodes, only
    // the shared-area node.
    const int count = std::clamp(GuardCount, 0, static_cast<int>(GuardNodes.size()));
    for (int i = 0; i < count; ++i)
        GuardNodes[static_cast<std::size_t>(i)] =
            tree_->InsertItem(GuardNodeText(GuardDestCache[static_cast<std::size_t>(i)]), GuardListNode);
    SharedAreaNode = tree_->InsertItem("共用部設定", GuardListNode);
}

void CRegEditorDlg::DeleteGuardNodes() {
    DeleteNodes(*tree_, GuardNodes);
    if (SharedAreaNode != 0)
        tree_->DeleteItem(SharedAreaNode);
    SharedAreaNode = 0;
}

template <std::size_t N>
void CRegEditorDlg::InsertDeviceNodes(std::array<ui::TreeItem, N>& nodes, ui::TreeItem parent, bool input) {
    nodes = {};
    const auto& present = input ? DeviceConfig.INDEVICE_UMU : DeviceConfig.OUTDEVICE_UMU;
    std::size_t next = 0;
    // Nodes fill from the front in device order and skip absent devices, so an array slot is not
    // the device number. For example, if only devices 3 and 5 are present, slot 0 reads "03" and
    // slot 1 reads "05", and TargetOf recovers the number from the text.
    for (std::size_t n = 0; n < present.size() && next < nodes.size(); ++n)
        if (present[n] == 1)
            nodes[next++] = tree_->InsertItem(text::StrPrintf("%02d", static_cast<int>(n + 1)), parent);
}

void CRegEditorDlg::InsertCtrlNodes() {
    CtrlNodes = {};
    std::size_t next = 0;
    for (std::size_t n = 0; n < DeviceConfig.CARDREADER_UMU.size(); ++n) {
        if (DeviceConfig.CARDREADER_UMU[n] != 1)
            continue;
        // Each present reader gets a controller node with two children, an access node and an
        // unlock-PIN node.
        CtrlTriplet& t = CtrlNodes[next++];
        t.controller = tree_->InsertItem(text::StrPrintf("%02d", static_cast<int>(n + 1)), CtrlParentNode);
        t.access = tree_->InsertItem("ｱｸｾｽｺﾝﾄﾛｰﾗ", t.controller);
        t.unlockPin = tree_->InsertItem("解錠用暗証番号選択", t.controller);
    }
}

void CRegEditorDlg::DeleteCtrlNodes() {
    // Deleting a controller node also takes its children away with it in the tree.
    for (CtrlTriplet& t : CtrlNodes)
        if (t.controller != 0)
            tree_->DeleteItem(t.controller);
    CtrlNodes = {};
}

template <std::size_t N>
void CRegEditorDlg::DeleteNodes(ui::Tree& tree, std::array<ui::TreeItem, N>& nodes) {
    for (const ui::TreeItem node : nodes)
        if (node != 0)
            tree.DeleteItem(node);
    nodes = {};
}

CRegEditorDlg::NodeTarget CRegEditorDlg::TargetOf(ui::TreeItem node) const {
    // A node with no page returns page 0, which OnSelChanged ignores.
    NodeTarget t;
    if (node == 0)
        return t;
    if (node == TermNode)
        return {page::DeviceConfig};
    if (const int i = IndexIn(GuardNodes, node); i >= 0)
        return {page::GuardDest, NumberOf(tree_->GetItemText(node)), i, 1080};
    if (node == SharedAreaNode)
        return {page::SharedArea};
    static constexpr int kSystemPages[] = {page::Line, page::ReportDest, page::MailList, page::SignalCode};
    // SystemNodes[i] shows kSystemPages[i]; the system node itself has no page.
    if (const int i = IndexIn(SystemNodes, node); i >= 0)
        return {kSystemPages[i]};
    if (node == ContactNode)
        return {page::TermContact};
    if (IndexIn(InputNodes, node) >= 0)
        return {page::InputExp, NumberOf(tree_->GetItemText(node)), -1,
                (Settings.PcMode == 0 || Settings.PcMode == 1) ? 1208 : 1134};
    if (IndexIn(OutputNodes, node) >= 0)
        return {page::OutputExp, NumberOf(tree_->GetItemText(node)), -1, 1133};
    for (const CtrlTriplet& c : CtrlNodes) {
        // Triplets fill from the front, so the first empty one ends the list. A controller node
        // itself has no page.
        if (c.controller == 0)
            break;
        // A new controller's node stands for itself and its access child.
        if (node == c.access)
            return {page::AccessCtrl, NumberOf(tree_->GetItemText(c.controller)), -1, 1135};
        if (node == c.unlockPin && c.unlockPin != 0)
            return {page::UnlockPinSelect, NumberOf(tree_->GetItemText(c.controller))};
    }
    if (node == CardNode)
        return {page::CardReg};
    if (node == DisarmPinNode)
        return {page::DisarmPin};
    if (node == GroupNode)
        return {page::Group};
    if (node == ScheduleNode)
        return {page::Schedule};
    if (node == SpecialDayNode)
        return {page::SpecialDay};
    if (node == EntryExitNode)
        return {page::EntryExit};
    if (node == LanMailNode)
        return {page::Lan};
    return t;
}

bool CRegEditorDlg::OnSelChanging(ui::TreeItem oldItem) {
    // A removal left over from an earlier change must not apply to this one, so it is cleared on
    // every change.
    pendingRemoval_ = NewEntry::None;
    if (oldItem == 0 || page_ == nullptr)
        return false;
    // The check belongs to the page on screen: a node without a page of its own (the system node, a
    // controller node) leaves the page shown before it on screen and editable, and the next selection would
    // destroy it with its edits.
    CEditorPage& page = *page_;
    const int shown = pageNumber_;
    NewEntry newEntry = NewEntry::None;
    if (shown == page::GuardDest)
        newEntry = NewEntry::Guard;
    if (shown == page::InputExp)
        newEntry = NewEntry::Input;
    if (shown == page::OutputExp)
        newEntry = NewEntry::Output;
    if (shown == page::AccessCtrl)
        newEntry = NewEntry::Ctrl;
    // A new entry goes with its own node only: once the page outlived it, its node is gone already.
    const bool isNew = newEntry != NewEntry::None && page.EntryNumber == 0 && TargetOf(oldItem).page == shown;

    // When the page needs no leave check, a new entry is simply abandoned and its node is marked
    // for removal.
    if (!page.NeedsLeaveCheck()) {
        if (isNew)
            pendingRemoval_ = newEntry;
        return false;
    }
    const int result = page.ConfirmLeave();
    // Under BoxAnswer the result is the box's own answer: -1 or Cancel stays, and No drops a new
    // entry. Other pages answer 1 to leave and 0 to stay, and -1 also stays.
    if (page.Convention() == LeaveConvention::BoxAnswer) {
        if (result == -1 || result == ui::IDCANCEL)
            return true;
        if (result == ui::IDNO && isNew)
            pendingRemoval_ = newEntry;
        return false;
    }
    if (result == 0 || result == -1)
        return true;
    if (shown == page::Line && CardOpMode < 0)
        CardOpMode = 0;
    return false;
}

void CRegEditorDlg::OnSelChanged(ui::TreeItem newItem) {
    // The removal runs after the selection has moved off the new node and before the TreeReady
    // check, so it happens even during a rebuild.
    if (pendingRemoval_ != NewEntry::None) {
        const NewEntry kind = pendingRemoval_;
        pendingRemoval_ = NewEntry::None;
        RemoveNewEntry(kind);
    }
    if (TreeReady == 0)
        return;
    // The card mode is reread on every change and passed to the next page through ShowPage.
    CardOpMode = CKihonTable().GetCardOpeMode(CurrentTerminal.TERM_ID);
    const NodeTarget target = TargetOf(newItem);
    if (target.page == 0)
        return;
    if (target.page == page::CardReg) {
        ShowCardNode();
        return;
    }
    ShowPage(target.page);
    // The focus goes to the new-entry control only on the nodes whose text starts with "00", which
    // are the nodes of new entries.
    if (page_ != nullptr && target.focusForNew != 0 && tree_->GetItemText(newItem).rfind("00", 0) == 0)
        page_->GotoDlgCtrl(target.focusForNew);
}

void CRegEditorDlg::ShowCardNode() {
    // With CardOpMode 4 the card page is not shown at all.
    if (CardOpMode == 4) {
        editor::ErrorBox(this, "カード運用モードが設定されていません。", "エラー");
        return;
    }
    // Each cache is cleared and keyed with the terminal in slot 0 before it is read. A failed read
    // is reported, but the page is still shown.
    TenantGroupCache.fill(GRP_REC{});
    TenantGroupCache[0].TERM_ID = CurrentTerminal.TERM_ID;
    if (CGroupListTable().ReadAllTenantoGroups(TenantGroupCache) < 0)
        editor::ErrorBox(this, "テナントグループ情報の読み込みに失敗しました", "読込");
    PatrolGroupCache.fill(GRP_REC{});
    PatrolGroupCache[0].TERM_ID = CurrentTerminal.TERM_ID;
    if (CGroupListTable().ReadAllJyunkaiGroups(PatrolGroupCache) < 0)
        editor::ErrorBox(this, "巡回グループ情報の読み込みに失敗しました", "読込");
    ShowPage(page::CardReg);
}

void CRegEditorDlg::ShowPage(int pageNumber) {
    HideAllPages();
    std::unique_ptr<CEditorPage> next = MakeEditorPage(pageNumber);
    if (next == nullptr)
        return;
    // The context of the node being shown.
    const NodeTarget target = TargetOf(tree_->GetSelectedItem());
    next->EditorWnd = this;
    next->GuardCount = GuardCount;
    next->PageCardOpMode = CardOpMode;
    if (target.page == pageNumber) {
        next->EntryNumber = target.entryNumber;
        if (target.guardIndex >= 0)
            next->GuardRecord = &GuardDestCache[static_cast<std::size_t>(target.guardIndex)];
    }
    // If Create fails, the page is dropped and pageNumber_ is reset, so no half-made page stays
    // current.
    page_ = std::move(next);
    pageNumber_ = pageNumber;
    if (!page_->Create(this)) {
        page_.reset();
        pageNumber_ = 0;
        return;
    }
    // The page covers the hidden group box that marks the page area.
    const ui::Rect area = GetDlgItem(IDC_PAGE_AREA)->GetWindowRect();
    page_->MoveWindow(area);
    page_->ShowWindow(true);
}

void CRegEditorDlg::HideAllPages() {
    if (page_ == nullptr)
        return;
    page_->DestroyWindow();
    page_.reset();
    pageNumber_ = 0;
}

bool CRegEditorDlg::PreTranslateMessage(const ui::KeyMessage& message) {
    const bool pageShown = page_ != nullptr && page_->IsWindowVisible();
    if (message.key == ui::Key::Escape) {
        // A visible page decides (its save question); with none (a failed read at start, or a node without a
        // page) ESC ends the editor, which has no other way out.
        if (pageShown)
            page_->OnCancel();
        else
            EndDialog(ui::IDCANCEL);
        return true;
    }
    // The function keys are the page's, also while the focus is in the tree (where a view-only user, whose
    // fields are all disabled, always has it). A key from a control of the page that reaches this step is one
    // the page's own step left alone (a page consumes every key it acts on), so handing it over again does
    // nothing twice.
    if (pageShown && message.key >= ui::Key::F1 && message.key <= ui::Key::F12) {
        ui::KeyMessage forwarded = message;
        // Clearing the focus id keeps the page's focus-based handling, such as tab wrapping, from
        // firing on a forwarded key.
        forwarded.focusId = 0;  // the focus is on none of the page's controls
        if (page_->PreTranslateMessage(forwarded))
            return true;
    }
    return ui::Dialog::PreTranslateMessage(message);
}

void CRegEditorDlg::RemoveNewEntry(NewEntry kind) {
    // A new entry always sits in slot 0, where OnGuardAdd and OnDeviceAdd put it. Removing it
    // deletes that node and shifts the rest up by one.
    switch (kind) {
        case NewEntry::Guard:
            if (GuardNodes[0] == 0)
                return;
            tree_->DeleteItem(GuardNodes[0]);
            std::move(GuardNodes.begin() + 1, GuardNodes.end(), GuardNodes.begin());
            GuardNodes.back() = 0;
            // The cache is shifted back as well, which undoes the move made by OnGuardAdd and
            // keeps cache index and node index aligned.
            std::move(GuardDestCache.begin() + 1, GuardDestCache.end(), GuardDestCache.begin());
            GuardDestCache.back() = KEIBISAKI_REC{};
            return;
        case NewEntry::Input:
        case NewEntry::Output: {
            auto& nodes = kind == NewEntry::Input ? InputNodes : OutputNodes;
            if (nodes[0] == 0)
                return;
            tree_->DeleteItem(nodes[0]);
            std::move(nodes.begin() + 1, nodes.end(), nodes.begin());
            nodes.back() = 0;
            return;
        }
        case NewEntry::Ctrl:
            if (CtrlNodes[0].controller == 0)
                return;
            tree_->DeleteItem(CtrlNodes[0].controller);
            std::move(CtrlNodes.begin() + 1, CtrlNodes.end(), CtrlNodes.begin());
            CtrlNodes.back() = {};
            return;
        case NewEntry::None:
            return;
    }
}

ui::LResult CRegEditorDlg::OnGuardAdd() {
    DeleteGuardNodes();
    // The count is limited to the cache size minus 1, so moving the records down one slot stays
    // inside the array. For example, a count of 3 moves records 0 to 2 into slots 1 to 3, and slot
    // 0 receives the new record.
    const int count = std::clamp(GuardCount, 0, static_cast<int>(GuardDestCache.size()) - 1);
    std::move_backward(GuardDestCache.begin(), GuardDestCache.begin() + count,
                       GuardDestCache.begin() + count + 1);
    KEIBISAKI_REC& fresh = GuardDestCache[0];
    CKeibisakiTable().InitRecord(&fresh);
    fresh.TERM_ID = CurrentTerminal.TERM_ID;
    fresh.KEIBISAKI_NO = "00";
    GuardNodes = {};
    // The nodes are rebuilt so the new entry comes first and GuardNodes[i] matches
    // GuardDestCache[i] again.
    GuardNodes[0] = tree_->InsertItem("00-新規警備先", GuardListNode);
    for (int i = 1; i <= count; ++i)
        GuardNodes[static_cast<std::size_t>(i)] =
            tree_->InsertItem(GuardNodeText(GuardDestCache[static_cast<std::size_t>(i)]), GuardListNode);
    SharedAreaNode = tree_->InsertItem("共用部設定", GuardListNode);
    // Selecting the node runs the change handlers, which show the guard page for entry 00 with its
    // focus control.
    tree_->SelectItem(GuardNodes[0]);
    return 0;
}

ui::LResult CRegEditorDlg::OnDeviceAdd(NewEntry kind) {
    if (kind == NewEntry::Ctrl) {
        DeleteCtrlNodes();
        const ui::TreeItem fresh = tree_->InsertItem("00 新規ｱｸｾｽｺﾝﾄﾛｰﾗ", CtrlParentNode);
        std::size_t next = 0;
        // The new controller has no unlock child, and its controller and access handles are the
        // same node, so TargetOf maps it to the access-controller page.
        CtrlNodes[next++] = {fresh, fresh, 0};
        for (std::size_t n = 0; n < DeviceConfig.CARDREADER_UMU.size() && next < CtrlNodes.size(); ++n) {
            if (DeviceConfig.CARDREADER_UMU[n] != 1)
                continue;
            CtrlTriplet& t = CtrlNodes[next++];
            t.controller =
                tree_->InsertItem(text::StrPrintf("%02d", static_cast<int>(n + 1)), CtrlParentNode);
            t.access = tree_->InsertItem("ｱｸｾｽｺﾝﾄﾛｰﾗ", t.controller);
            t.unlockPin = tree_->InsertItem("解錠用暗証番号選択", t.controller);
        }
        tree_->SelectItem(fresh);
        return 0;
    }
    const bool input = kind == NewEntry::Input;
    auto& nodes = input ? InputNodes : OutputNodes;
    const ui::TreeItem parent = input ? InputParentNode : OutputParentNode;
    // Without an output parent (modes other than 0 and 1) there is nowhere to add an output
    // device, so nothing happens.
    if (parent == 0)
        return 0;
    // All nodes are reinserted so that the new one takes slot 0.
    DeleteNodes(*tree_, nodes);
    const ui::TreeItem fresh = tree_->InsertItem(input ? "00 新規入力装置" : "00 新規出力装置", parent);
    const auto& present = input ? DeviceConfig.INDEVICE_UMU : DeviceConfig.OUTDEVICE_UMU;
    std::size_t next = 0;
    nodes[next++] = fresh;
    for (std::size_t n = 0; n < present.size() && next < nodes.size(); ++n)
        if (present[n] == 1)
            nodes[next++] = tree_->InsertItem(text::StrPrintf("%02d", static_cast<int>(n + 1)), parent);
    tree_->SelectItem(fresh);
    return 0;
}

ui::LResult CRegEditorDlg::OnGuardSaved(ui::WParam number, ui::LParam saveMode) {
    // With TreeReady at 0, the selection changes caused by deleting nodes show no page.
    TreeReady = 0;
    DeleteGuardNodes();
    if (!ReadGuardDestinations())
        return 0;
    InsertGuardNodes();
    TreeReady = 1;
    // A save on closing selects the terminal node. A save by key selects the saved destination,
    // found by its number in the reread cache. Other save modes leave the selection alone.
    if (saveMode == kSaveOnClose) {
        tree_->SelectItem(TermNode);
    } else if (saveMode == kSaveByKey) {
        for (std::size_t i = 0; i < GuardNodes.size() && GuardNodes[i] != 0; ++i)
            if (text::AtoI(GuardDestCache[i].KEIBISAKI_NO) == static_cast<int>(number)) {
                tree_->SelectItem(GuardNodes[i]);
                break;
            }
    }
    return 0;
}

ui::LResult CRegEditorDlg::OnGuardRenamed(ui::LParam number) {
    for (std::size_t i = 0; i < GuardNodes.size() && GuardNodes[i] != 0; ++i)
        if (text::AtoI(GuardDestCache[i].KEIBISAKI_NO) == static_cast<int>(number)) {
            // The text comes from the cache entry, which the page reaches through the GuardRecord
            // pointer that ShowPage set.
            tree_->SetItemText(GuardNodes[i], GuardNodeText(GuardDestCache[i]));
            break;
        }
    return 0;
}

ui::LResult CRegEditorDlg::OnDeviceSaved(NewEntry kind, ui::WParam number, ui::LParam saveMode) {
    TreeReady = 0;
    if (kind == NewEntry::Ctrl)
        DeleteCtrlNodes();
    else
        DeleteNodes(*tree_, kind == NewEntry::Input ? InputNodes : OutputNodes);
    if (!ReadDeviceConfig())
        return 0;
    ui::TreeItem select = 0;
    if (kind == NewEntry::Ctrl) {
        InsertCtrlNodes();
        // The controller whose node text carries the saved number is chosen.
        for (const CtrlTriplet& t : CtrlNodes)
            if (t.controller != 0 && NumberOf(tree_->GetItemText(t.controller)) == static_cast<int>(number))
                select = t.controller;
    } else {
        auto& nodes = kind == NewEntry::Input ? InputNodes : OutputNodes;
        const ui::TreeItem parent = kind == NewEntry::Input ? InputParentNode : OutputParentNode;
        if (parent != 0)
            InsertDeviceNodes(nodes, parent, kind == NewEntry::Input);
        for (const ui::TreeItem node : nodes)
            if (node != 0 && NumberOf(tree_->GetItemText(node)) == static_cast<int>(number))
                select = node;
    }
    TreeReady = 1;
    // After a save on leaving, the selection stays where the user is moving to.
    if (saveMode != kSaveOnLeave && select != 0)
        tree_->SelectItem(select);
    return 0;
}

ui::LResult CRegEditorDlg::OnGuardDeleted() {
    TreeReady = 0;
    DeleteGuardNodes();
    if (!ReadGuardDestinations())
        return 0;
    InsertGuardNodes();
    // After a deletion the root node is selected, which shows no page.
    tree_->SelectItem(RootNode);
    TreeReady = 1;
    return 0;
}

ui::LResult CRegEditorDlg::OnDeviceDeleted(NewEntry kind) {
    TreeReady = 0;
    if (kind == NewEntry::Ctrl)
        DeleteCtrlNodes();
    else
        DeleteNodes(*tree_, kind == NewEntry::Input ? InputNodes : OutputNodes);
    if (!ReadDeviceConfig())
        return 0;
    if (kind == NewEntry::Ctrl) {
        InsertCtrlNodes();
        TreeReady = 1;
        tree_->SelectItem(RootNode);
        return 0;
    }
    const ui::TreeItem parent = kind == NewEntry::Input ? InputParentNode : OutputParentNode;
    if (parent != 0)
        InsertDeviceNodes(kind == NewEntry::Input ? InputNodes : OutputNodes, parent,
                          kind == NewEntry::Input);
    tree_->SelectItem(RootNode);
    TreeReady = 1;
    return 0;
}

bool CRegEditorDlg::WriteModeWord() {
    KIHON_REC kihon;
    const bool read = editor::ReadKihonRow(CurrentTerminal.TERM_ID, kihon);
    // When the basic row already holds the terminal's mode, nothing is written.
    if (read && kihon.PD_UMU == CurrentTerminal.TUHO_MODE)
        return true;
    // The stored mode is kept so the terminal can be set back to it if the write fails.
    const std::uint8_t stored = kihon.PD_UMU;
    kihon.PD_UMU = static_cast<std::uint8_t>(CurrentTerminal.TUHO_MODE);
    if (read && CKihonTable().WriteRecord(&kihon) == 1)
        return true;
    editor::ErrorBox(this, "基本データテーブルの更新に失敗しました。", "更新");
    if (!read)
        return false;
    // A mode the basic data does not hold is no mode of the terminal: the list row takes back the stored one.
    CurrentTerminal.TUHO_MODE = stored;
    // The settings, the terminal info row and the list entry all take back the stored mode, so
    // they agree with the basic data again.
    Settings.PcMode = static_cast<decltype(Settings.PcMode)>(stored);
    if (CTermInfoTable().UpdateColumns(CurrentTerminal, TermInfoColumns::Mode()) != 1)
        editor::ErrorBox(this, "送信機情報テーブルの更新に失敗しました。", "更新");
    if (TERMINFO_REC* entry = FindTermListEntry(CurrentTerminal.TERM_ID))
        entry->TUHO_MODE = stored;
    return false;
}

ui::LResult CRegEditorDlg::OnModeChanged(ui::WParam recreate, ui::LParam newMode) {
    const ui::WaitCursor wait;
    TreeReady = 0;
    HideAllPages();
    bool rebuilt = false;
    // A non-zero recreate rebuilds the database for the new mode. The terminal adopts the changed
    // copy only when the rebuild reports kRebuilt; otherwise it keeps its old mode.
    if (recreate != 0) {
        // The terminal and the mode word change only once its new database stands in place of the old one.
        TERMINFO_REC changed = CurrentTerminal;
        changed.TUHO_MODE = static_cast<std::int32_t>(newMode);
        const int result = editor::RebuildTerminalForMode(changed);
        rebuilt = result == editor::kRebuilt;
        if (rebuilt)
            CurrentTerminal = changed;
        else if (result == editor::kOldDatabaseKept)
            editor::ErrorBox(this, "送信機登録情報テーブルの削除に失敗しました。", "削除");
        else
            editor::ErrorBox(this, "テーブルの作成に失敗しました。", "作成");
    } else if (!WriteModeWord()) {
        // The terminal keeps the mode its basic data holds; the page shows it again.
        TreeReady = 1;
        ShowPage(page::DeviceConfig);
        UpdateCaption();
        return 0;
    }
    // Both paths reach this point with CurrentTerminal holding the terminal's mode, which the
    // settings now follow.
    Settings.PcMode = static_cast<decltype(Settings.PcMode)>(CurrentTerminal.TUHO_MODE);

    tree_->DeleteAllItems();
    // Every handle is zeroed after DeleteAllItems, so TargetOf and the inserts never see a handle
    // from the old tree.
    RootNode = TermNode = GuardListNode = SharedAreaNode = SystemNode = ContactNode = 0;
    InputParentNode = OutputParentNode = CtrlParentNode = CardNode = DisarmPinNode = GroupNode = 0;
    ScheduleNode = SpecialDayNode = EntryExitNode = LanMailNode = 0;
    GuardNodes = {};
    SystemNodes = {};
    InputNodes = {};
    OutputNodes = {};
    CtrlNodes = {};
    if (!ReadGuardDestinations() || !ReadDeviceConfig())
        return 0;
    BuildTree();
    for (const ui::TreeItem node :
         {RootNode, TermNode, GuardListNode, SystemNode, InputParentNode, OutputParentNode, CtrlParentNode})
        if (node != 0)
            tree_->Expand(node);
    // The selection is made while TreeReady is 0, and the page is shown directly afterwards.
    tree_->SelectItem(TermNode);
    TreeReady = 1;
    ShowPage(page::DeviceConfig);
    UpdateCaption();
    if (rebuilt) {
        // The new database holds no cards; the card caches and the card mode follow it.
        CCardTable().ClearAllCards(CurrentTerminal.TERM_ID);
        CardOpMode = 4;
    }
    return 0;
}
