/*
 * Gives QTreeWidget stable numeric item handles and a current-item change that can be vetoed. Add
 * stamps a handle into each item and records it in items_; HandleOf and ItemOf translate in both
 * directions. Forget drops the handles of a subtree before it is deleted. The constructor installs
 * VetoSelectionModel, whose setCurrentIndex calls AskChanging before a move, and connects
 * currentChanged to TellChanged. Both steps are skipped while quiet is above zero. drawBranches
 * paints dotted connectors and plus/minus boxes when lines is set.
 */
#include "platform/ui/TreeWidget.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QPointer>

namespace ui {

namespace {

// This is a role apart from Qt::UserRole, so Tree::SetItemData cannot overwrite a handle.
constexpr int kHandleRole = Qt::UserRole + 1;

// The current item changes only through setCurrentIndex; a vetoed change leaves current and selection alone.
class VetoSelectionModel : public QItemSelectionModel {
  public:
    VetoSelectionModel(QAbstractItemModel* model, TreeWidget* tree)
        : QItemSelectionModel(model, tree), tree_(tree) {}

    void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override {
        // The changing handler may remove items. A persistent index follows the target row and
        // becomes invalid if its item is removed, where a plain index could come to name another
        // row.
        const QPersistentModelIndex target(index);
        // Only a real move outside quiet is asked about. A true answer vetoes it, returning before
        // the current item or the selection changes.
        if (index != currentIndex() && tree_->quiet == 0 && tree_->AskChanging(currentIndex(), index)) {
            return;
        }
        if (!target.isValid() && index.isValid())
            return;  // the handler removed the item asked for
        // ClearAndSelect and Rows are always added, so the new current row becomes the only
        // selection whatever flags the caller passed.
        QItemSelectionModel::setCurrentIndex(
            target, command | QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override {
        // Only the current item is ever selected: a selection of anything else follows a vetoed change.
        for (const QModelIndex& i : selection.indexes()) {
            // Each index is compared by its column-0 sibling with the current row. One foreign row
            // refuses the whole selection, so after a veto the old row stays selected.
            if (i.isValid() && i.siblingAtColumn(0) != currentIndex().siblingAtColumn(0))
                return;
        }
        QItemSelectionModel::select(selection, command);
    }
    void select(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override {
        // The single-index form goes through the same check as a range.
        select(QItemSelection(index, index), command);
    }

  private:
    TreeWidget* tree_;
};

}  // namespace

TreeWidget::TreeWidget(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Full names: no "…", the column as wide as the widest item.
    setTextElideMode(Qt::ElideNone);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // The replaced model is deleted by hand once the new one is installed, because
    // setSelectionModel does not delete the old one. The new model has the tree as its parent.
    auto* old = selectionModel();
    setSelectionModel(new VetoSelectionModel(model(), this));
    delete old;
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& to, const QModelIndex& from) {
                // The signal gives (to, from); TellChanged takes them as (from, to).
                if (quiet == 0)
                    TellChanged(from, to);
            });
}

TreeItem TreeWidget::HandleOf(const QTreeWidgetItem* item) const {
    // An item that never went through Add has no handle data and yields 0.
    return item == nullptr ? 0 : static_cast<TreeItem>(item->data(0, kHandleRole).toULongLong());
}

QTreeWidgetItem* TreeWidget::ItemOf(TreeItem handle) const {
    const auto it = items_.find(handle);
    return it == items_.end() ? nullptr : it->second;
}

TreeItem TreeWidget::Add(QTreeWidgetItem* item) {
    // Handles start at 1 and only count up, so 0 never names an item and a handle is never reused.
    const TreeItem handle = next_++;
    item->setData(0, kHandleRole, QVariant::fromValue<qulonglong>(handle));
    items_[handle] = item;
    return handle;
}

void TreeWidget::Forget(QTreeWidgetItem* item) {
    // Descendants are dropped depth-first, so no handle in the subtree survives its deletion.
    for (int i = 0; i < item->childCount(); ++i)
        Forget(item->child(i));
    items_.erase(HandleOf(item));
}

void TreeWidget::ForgetAll() {
    items_.clear();
}

void TreeWidget::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const {
    if (!lines) {
        QTreeWidget::drawBranches(painter, rect, index);
        return;
    }
    int depth = 0;
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        ++depth;
    // One column per ancestor, plus one for the root decoration. Example: an item at depth 2 with
    // decorated roots gets columns = 3. With indentation 20 and rect.right() = 59, centreX(2) = 50
    // and centreX(0) = 10.
    const int columns = depth + (rootIsDecorated() ? 1 : 0);
    // A top-level item without root decoration has no branch area to draw in.
    if (columns == 0)
        return;
    const int indent = indentation();
    const auto centreX = [&](int column) {
        return rect.right() + 1 - (columns - column) * indent + indent / 2;
    };
    const auto hasNext = [](const QModelIndex& i) { return i.sibling(i.row() + 1, 0).isValid(); };
    const int midY = rect.center().y();
    painter->save();
    QPen dotted(palette().color(QPalette::Mid));
    dotted.setStyle(Qt::DotLine);
    painter->setPen(dotted);
    // The item's own column: up to its parent or previous sibling, on to its next sibling, across to the
    // item.
    const int own = centreX(columns - 1);
    // Only the very first top-level item starts its line at its middle, with nothing above it.
    const bool first = depth == 0 && index.row() == 0;
    // The line goes on to the bottom only when a next sibling follows; otherwise it stops at the
    // middle, forming an L.
    painter->drawLine(own, first ? midY : rect.top(), own, hasNext(index) ? rect.bottom() : midY);
    painter->drawLine(own, midY, own + indent / 2, midY);
    // The columns of the ancestors: a line passes on where an ancestor has a later sibling.
    int column = columns - 2;
    // Ancestors are walked from the nearest one outward, one column left each step. Without root
    // decoration the top-level ancestor has no column: at depth 2, columns = 2, so the parent gets
    // column 0 and the loop stops at -1.
    for (QModelIndex a = index.parent(); a.isValid() && column >= 0; a = a.parent(), --column) {
        if (hasNext(a))
            painter->drawLine(centreX(column), rect.top(), centreX(column), rect.bottom());
    }
    // An 8x8 box centred on the connector always has a minus sign; a vertical bar turns it into a
    // plus while the item is collapsed.
    if (model()->hasChildren(index)) {
        constexpr int kHalf = 4;
        const QRect box(own - kHalf, midY - kHalf, 2 * kHalf, 2 * kHalf);
        painter->setPen(palette().color(QPalette::Dark));
        painter->setBrush(palette().color(QPalette::Base));
        painter->drawRect(box);
        painter->setPen(palette().color(QPalette::Text));
        painter->drawLine(own - kHalf + 2, midY, own + kHalf - 2, midY);
        if (!isExpanded(index))
            painter->drawLine(own, midY - kHalf + 2, own, midY + kHalf - 2);
    }
    painter->restore();
}

bool TreeWidget::AskChanging(const QModelIndex& from, const QModelIndex& to) {
    // Without a handler no change is ever vetoed.
    if (!changing)
        return false;
    // A copy is called so that the handler may replace itself while it runs; TellChanged does the
    // same.
    const Tree::ChangingHandler handler = changing;
    return handler(HandleOf(itemFromIndex(from)), HandleOf(itemFromIndex(to)));
}

void TreeWidget::TellChanged(const QModelIndex& from, const QModelIndex& to) {
    if (!changed)
        return;
    const Tree::ChangedHandler handler = changed;
    handler(HandleOf(itemFromIndex(from)), HandleOf(itemFromIndex(to)));
}

}  // namespace ui
