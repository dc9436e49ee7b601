// The Qt table behind CSpreadSheet: shows the GridModel, runs the cell editors, asks before the active cell
// moves (leaving cell with cancel, row change with keep) and reports what the operator does. Changes made by
// the program report nothing.
#pragma once

#include "platform/ui/GridEvent.h"
#include "platform/ui/GridModel.h"

#include <QHeaderView>
#include <QPointer>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>

namespace ui {

struct GridEvents {
    std::function<void(int col, int row)> cellChanged;
    std::function<void(int col, int row)> editTextChanged;
    std::function<void(int col, int row, int newCol, int newRow, bool& cancel)> leavingCell;
    std::function<void(int row, int newRow, bool& keep)> rowChanged;
    std::function<void(int col, int row, bool down)> buttonClicked;
    std::function<void(int col, int row)> doubleClicked;
    std::function<void(int col, int row, int x, int y)> rightClicked;
    std::function<void(int button, int shift, int x, int y)> mouseUp;
    std::function<void(int col, int row)> topLeftChanged;
};

class GridView : public QTableView {
  public:
    explicit GridView(QWidget* parent);

    GridModel* Model() const { return model_; }
    GridEvents events;

    // The cell being edited, if any.
    bool Editing() const { return !editor_.isNull(); }
    int EditCol() const { return editCol_; }
    int EditRow() const { return editRow_; }
    QWidget* Editor() const { return editor_.data(); }
    QString EditorText() const;
    void SetEditorText(const QString& text);
    void BeginEdit();
    void EndEdit(bool commit);

    // Repaints both headers and the corner cell (after a change of their colours or texts).
    void RefreshHeaders();
    // Lays the rows out now (a scroll asked for right after a fill must find them).
    void LayoutNow();
    // Moves the active cell without asking or reporting (the program's move).
    void MoveActive(int col, int row);
    int ActiveCol() const;
    int ActiveRow() const;

    // Called by the delegate and the selection model.
    void EditorOpened(QWidget* editor, int col, int row);
    void EditorClosed(QWidget* editor);
    void StoreEdit(QWidget* editor, int col, int row);
    void ToggleCheck(int col, int row);
    bool AskLeave(const QModelIndex& from, const QModelIndex& to);
    // Hands an event to the handler set on the grid, then to the handlers its window mapped. Change events
    // are dropped while the window fills its controls.
    void Report(GridEvent event, GridEventArgs& args);
    bool quiet = false;
    bool quietScroll = false;  // the program scrolls: no TopLeftChanged

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    void PaintCorner(QWidget* corner);

    GridModel* model_;
    QPointer<QWidget> corner_;
    QPointer<QWidget> editor_;
    int editCol_ = 0;
    int editRow_ = 0;
};

// Cell editors by kind: a line edit (length limit, digits only) or a drop-down list.
class GridDelegate : public QStyledItemDelegate {
  public:
    explicit GridDelegate(GridView* view);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

  private:
    GridView* view_;
};

// Header colours (Windows colour values, -1 the style's) into a header's drawing options.
void ApplyHeaderColors(QStyleOptionHeader& option, std::int64_t back, std::int64_t fore);

// The column headers: one or two rows, with joined cells.
class GridHeader : public QHeaderView {
  public:
    GridHeader(GridModel* model, QWidget* parent);
    QSize sizeHint() const override;

  protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

  private:
    int FirstRowHeight() const;
    GridModel* model_;
};

}  // namespace ui
