// Tree of text items. A selection change — by the operator or by SelectItem — first asks the changing
// handler, which may veto it (the selection then stays), and afterwards tells the changed handler. Selecting
// the item that is already selected notifies nothing.
#pragma once

#include "platform/ui/Control.h"

#include <cstdint>
#include <functional>

namespace ui {

using TreeItem = std::uintptr_t;  // 0: no item (as a parent: the root level)
inline constexpr TreeItem kTreeLast = static_cast<TreeItem>(-1);
inline constexpr TreeItem kTreeFirst = static_cast<TreeItem>(-2);

class Tree : public Control {
  public:
    // true from the changing handler vetoes the change.
    using ChangingHandler = std::function<bool(TreeItem oldItem, TreeItem newItem)>;
    using ChangedHandler = std::function<void(TreeItem oldItem, TreeItem newItem)>;

    bool Accepts(const QWidget* widget) const override;

    TreeItem InsertItem(std::string_view text, TreeItem parent = 0, TreeItem after = kTreeLast);
    bool DeleteItem(TreeItem item);  // with its children; notifies nothing
    void DeleteAllItems();
    bool SelectItem(TreeItem item);  // false when the item is unknown or the change was vetoed
    TreeItem GetSelectedItem() const;
    bool Expand(TreeItem item, bool expand = true);
    bool IsExpanded(TreeItem item) const;
    std::string GetItemText(TreeItem item) const;
    bool SetItemText(TreeItem item, std::string_view text);
    bool SetItemData(TreeItem item, std::uintptr_t data);
    std::uintptr_t GetItemData(TreeItem item) const;
    TreeItem GetRootItem() const;
    TreeItem GetParentItem(TreeItem item) const;
    TreeItem GetChildItem(TreeItem item) const;
    TreeItem GetNextSiblingItem(TreeItem item) const;
    int GetCount() const;

    void SetChangingHandler(ChangingHandler handler);
    void SetChangedHandler(ChangedHandler handler);
};

}  // namespace ui
