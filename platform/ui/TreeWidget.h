// The Qt tree behind ui::Tree: stable item handles, and a selection model that asks before the current item
// changes, so that a veto leaves the selection where it was. Item texts show whole (a horizontal scroll bar
// when they are wider than the tree); with `lines`, connector lines and expand boxes.
#pragma once

#include "platform/ui/Tree.h"

#include <QTreeWidget>
#include <unordered_map>

namespace ui {

class TreeWidget : public QTreeWidget {
  public:
    explicit TreeWidget(QWidget* parent);

    TreeItem HandleOf(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* ItemOf(TreeItem handle) const;
    TreeItem Add(QTreeWidgetItem* item);
    void Forget(QTreeWidgetItem* item);  // with its children
    void ForgetAll();

    // Asked before a change (true vetoes) and told after it.
    bool AskChanging(const QModelIndex& from, const QModelIndex& to);
    void TellChanged(const QModelIndex& from, const QModelIndex& to);

    Tree::ChangingHandler changing;
    Tree::ChangedHandler changed;
    int quiet = 0;       // above 0 while items are removed: selection moves are not notified
    bool lines = false;  // dotted lines join each item to its parent and siblings, boxes mark the parents

  protected:
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;

  private:
    TreeItem next_ = 1;
    std::unordered_map<TreeItem, QTreeWidgetItem*> items_;
};

}  // namespace ui
