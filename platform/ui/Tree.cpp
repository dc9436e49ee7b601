/*
 * Implements ui::Tree on a TreeWidget. Items are named by handles that the widget gives out in Add
 * and maps back in ItemOf. Every method first resolves its handle and returns 0, false or empty
 * text when the widget or the item is unknown. Insert, delete and clear raise the widget's quiet
 * counter, so any current-item move they cause is neither asked of nor told to the handlers.
 * SelectItem leaves quiet at zero, so its change goes through the changing and changed handlers
 * like the operator's. An item's user data lives in Qt::UserRole, apart from its handle.
 */
#include "platform/ui/Tree.h"

#include "platform/ui/TreeWidget.h"

namespace ui {

namespace {
TreeWidget* TreeOf(QWidget* widget) {
    return dynamic_cast<TreeWidget*>(widget);
}
}  // namespace

bool Tree::Accepts(const QWidget* widget) const {
    return dynamic_cast<const TreeWidget*>(widget) != nullptr;
}

TreeItem Tree::InsertItem(std::string_view text, TreeItem parent, TreeItem after) {
    TreeWidget* tree = TreeOf(Widget());
    if (tree == nullptr)
        return 0;
    // Parent 0 means the top level, which is the invisible root. An unknown parent handle fails
    // with 0.
    QTreeWidgetItem* parentItem = parent == 0 ? tree->invisibleRootItem() : tree->ItemOf(parent);
    if (parentItem == nullptr)
        return 0;
    // The default is to append. kTreeFirst puts the item first. Any other `after` puts it one past
    // that sibling: with children A, B, C and after = B, at becomes 2. An `after` that is not a
    // child of `parent` leaves the append in place.
    int at = parentItem->childCount();
    if (after == kTreeFirst) {
        at = 0;
    } else if (after != kTreeLast) {
        if (QTreeWidgetItem* sibling = tree->ItemOf(after);
            sibling != nullptr && sibling->parent() == parentItem) {
            at = parentItem->indexOfChild(sibling) + 1;
        } else if (sibling != nullptr && parent == 0 && sibling->parent() == nullptr) {
            at = tree->indexOfTopLevelItem(sibling) + 1;
        }
    }
    auto* item =
        new QTreeWidgetItem(QStringList(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))));
    // The handle is stamped on the item before it joins the tree, so it is already readable during
    // the insertion.
    const TreeItem handle = tree->Add(item);
    ++tree->quiet;
    parentItem->insertChild(at, item);
    --tree->quiet;
    return handle;
}

bool Tree::DeleteItem(TreeItem item) {
    TreeWidget* tree = TreeOf(Widget());
    QTreeWidgetItem* node = tree == nullptr ? nullptr : tree->ItemOf(item);
    if (node == nullptr)
        return false;
    // Handles are dropped while the node and its children can still be walked to read them.
    // Deleting first would leave items_ pointing at freed items.
    tree->Forget(node);
    ++tree->quiet;
    // Deleting the item removes it and all its children from the tree. If it held the current
    // item, the current item moves without notification.
    delete node;
    --tree->quiet;
    return true;
}

void Tree::DeleteAllItems() {
    TreeWidget* tree = TreeOf(Widget());
    if (tree == nullptr)
        return;
    ++tree->quiet;
    tree->clear();
    --tree->quiet;
    // Clearing resets the map but not the handle counter, so handles from before the clear stay
    // unknown.
    tree->ForgetAll();
}

bool Tree::SelectItem(TreeItem item) {
    TreeWidget* tree = TreeOf(Widget());
    if (tree == nullptr)
        return false;
    // Item 0 asks for no current item, which is passed on as an invalid index.
    QTreeWidgetItem* node = item == 0 ? nullptr : tree->ItemOf(item);
    if (item != 0 && node == nullptr)
        return false;
    const QModelIndex index = node == nullptr ? QModelIndex() : tree->indexFromItem(node);
    // This goes through VetoSelectionModel::setCurrentIndex with quiet at zero, so the changing
    // handler may veto it.
    tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    // Success is read back from the tree: a veto leaves the old item current and the comparison
    // fails. Selecting 0 succeeds only when nothing is current afterwards.
    return GetSelectedItem() == item;
}

TreeItem Tree::GetSelectedItem() const {
    TreeWidget* tree = TreeOf(Widget());
    // With no current item, currentItem is null and HandleOf gives 0.
    return tree == nullptr ? 0 : tree->HandleOf(tree->currentItem());
}

bool Tree::Expand(TreeItem item, bool expand) {
    TreeWidget* tree = TreeOf(Widget());
    QTreeWidgetItem* node = tree == nullptr ? nullptr : tree->ItemOf(item);
    if (node == nullptr)
        return false;
    node->setExpanded(expand);
    return true;
}

bool Tree::IsExpanded(TreeItem item) const {
    TreeWidget* tree = TreeOf(Widget());
    const QTreeWidgetItem* node = tree == nullptr ? nullptr : tree->ItemOf(item);
    return node != nullptr && node->isExpanded();
}

std::string Tree::GetItemText(TreeItem item) const {
    TreeWidget* tree = TreeOf(Widget());
    const QTreeWidgetItem* node = tree == nullptr ? nullptr : tree->ItemOf(item);
    return node == nullptr ? std::string() : node->text(0).toStdString();
}

bool Tree::SetItemText(TreeItem item, std::string_view text) {
    TreeWidget* tree = TreeOf(Widget());
    QTreeWidgetItem* node = tree == nullptr ? nullptr : tree->ItemOf(item);
    if (node == nullptr)
        return false;
    node->setText(0, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    return true;
}

bool Tree::SetItemData(TreeItem item, std::uintptr_t data) {
    TreeWidget* tree = TreeOf(Widget());
    QTreeWidgetItem* node = tree == nullptr ? nullptr : tree->ItemOf(item);
    if (node == nullptr)
        return false;
    node->setData(0, Qt::UserRole, QVariant::fromValue<qulonglong>(data));
    return true;
}

std::uintptr_t Tree::GetItemData(TreeItem item) const {
    TreeWidget* tree = TreeOf(Widget());
    const QTreeWidgetItem* node = tree == nullptr ? nullptr : tree->ItemOf(item);
    // An unknown item and an item whose stored data is 0 both return 0.
    return node == nullptr ? 0 : static_cast<std::uintptr_t>(node->data(0, Qt::UserRole).toULongLong());
}

TreeItem Tree::GetRootItem() const {
    TreeWidget* tree = TreeOf(Widget());
    // This is the first top-level item, and there may be several.
    return tree == nullptr || tree->topLevelItemCount() == 0 ? 0 : tree->HandleOf(tree->topLevelItem(0));
}

TreeItem Tree::GetParentItem(TreeItem item) const {
    TreeWidget* tree = TreeOf(Widget());
    const QTreeWidgetItem* node = tree == nullptr ? nullptr : tree->ItemOf(item);
    // Top-level items have a null parent(), so their parent handle is 0.
    return node == nullptr ? 0 : tree->HandleOf(node->parent());
}

TreeItem Tree::GetChildItem(TreeItem item) const {
    TreeWidget* tree = TreeOf(Widget());
    const QTreeWidgetItem* node = tree == nullptr ? nullptr : tree->ItemOf(item);
    return node == nullptr || node->childCount() == 0 ? 0 : tree->HandleOf(node->child(0));
}

TreeItem Tree::GetNextSiblingItem(TreeItem item) const {
    TreeWidget* tree = TreeOf(Widget());
    QTreeWidgetItem* node = tree == nullptr ? nullptr : tree->ItemOf(item);
    if (node == nullptr)
        return 0;
    // Top-level items have no parent(); the invisible root holds them as its children.
    QTreeWidgetItem* parent = node->parent() != nullptr ? node->parent() : tree->invisibleRootItem();
    const int at = parent->indexOfChild(node) + 1;
    return at < parent->childCount() ? tree->HandleOf(parent->child(at)) : 0;
}

int Tree::GetCount() const {
    TreeWidget* tree = TreeOf(Widget());
    if (tree == nullptr)
        return 0;
    int count = 0;
    // The iterator visits every item at every depth, collapsed or not, so the count covers the
    // whole tree and costs one step per item.
    for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it)
        ++count;
    return count;
}

void Tree::SetChangingHandler(ChangingHandler handler) {
    // The handlers are kept on the widget, where the selection model calls them. If the widget is
    // not a TreeWidget, the handler is dropped.
    if (TreeWidget* tree = TreeOf(Widget()))
        tree->changing = std::move(handler);
}

void Tree::SetChangedHandler(ChangedHandler handler) {
    if (TreeWidget* tree = TreeOf(Widget()))
        tree->changed = std::move(handler);
}

}  // namespace ui
