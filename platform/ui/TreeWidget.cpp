#include "platform/ui/TreeWidget.h"

#include <QItemSelectionModel>
#include <QPointer>

namespace ui {

namespace {

constexpr int kHandleRole = Qt::UserRole + 1;

// The current item changes only through setCurrentIndex; a vetoed change leaves current and selection alone.
class VetoSelectionModel : public QItemSelectionModel {
  public:
    VetoSelectionModel(QAbstractItemModel* model, TreeWidget* tree)
        : QItemSelectionModel(model, tree), tree_(tree) {}

    void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override {
        const QPersistentModelIndex target(index);
        if (index != currentIndex() && tree_->quiet == 0 && tree_->AskChanging(currentIndex(), index)) {
            return;
        }
        if (!target.isValid() && index.isValid())
            return;  // the handler removed the item asked for
        QItemSelectionModel::setCurrentIndex(
            target, command | QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override {
        // Only the current item is ever selected: a selection of anything else follows a vetoed change.
        for (const QModelIndex& i : selection.indexes()) {
            if (i.isValid() && i.siblingAtColumn(0) != currentIndex().siblingAtColumn(0))
                return;
        }
        QItemSelectionModel::select(selection, command);
    }
    void select(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override {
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
    auto* old = selectionModel();
    setSelectionModel(new VetoSelectionModel(model(), this));
    delete old;
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& to, const QModelIndex& from) {
                if (quiet == 0)
                    TellChanged(from, to);
            });
}

TreeItem TreeWidget::HandleOf(const QTreeWidgetItem* item) const {
    return item == nullptr ? 0 : static_cast<TreeItem>(item->data(0, kHandleRole).toULongLong());
}

QTreeWidgetItem* TreeWidget::ItemOf(TreeItem handle) const {
    const auto it = items_.find(handle);
    return it == items_.end() ? nullptr : it->second;
}

TreeItem TreeWidget::Add(QTreeWidgetItem* item) {
    const TreeItem handle = next_++;
    item->setData(0, kHandleRole, QVariant::fromValue<qulonglong>(handle));
    items_[handle] = item;
    return handle;
}

void TreeWidget::Forget(QTreeWidgetItem* item) {
    for (int i = 0; i < item->childCount(); ++i)
        Forget(item->child(i));
    items_.erase(HandleOf(item));
}

void TreeWidget::ForgetAll() {
    items_.clear();
}

bool TreeWidget::AskChanging(const QModelIndex& from, const QModelIndex& to) {
    if (!changing)
        return false;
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
