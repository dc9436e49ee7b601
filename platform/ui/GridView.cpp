/*
 * Shows a GridModel in a table view whose model indexes cover only the data cells, so every model
 * index (r, c) is grid cell (c + 1, r + 1) and index (0, 0) is cell (1, 1). GridSelectionModel
 * asks the view before the active cell moves, and GridView::AskLeave turns that into LeavingCell
 * and RowChanged reports. GridDelegate builds a line edit or a drop-down per cell kind, records
 * the open editor in the view, and writes values back through StoreEdit so that every change is
 * reported. GridHeader draws one or two column header rows with joined cells, and the view paints
 * the corner cell itself. All reports pass through Report, which calls the grid's own handler
 * first and then the window's.
 */
#include "platform/ui/GridView.h"

#include "platform/ui/Color.h"
#include "platform/ui/Control.h"
#include "platform/ui/EditWidget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QScrollBar>

namespace ui {

namespace {

// The active cell moves only through setCurrentIndex; the grid's owner may keep it where it is.
class GridSelectionModel : public QItemSelectionModel {
  public:
    GridSelectionModel(QAbstractItemModel* model, GridView* view)
        : QItemSelectionModel(model, view), view_(view) {}

    // The move is refused when the view is not quiet, the index really changes, there is an active
    // cell and a handler cancels. blockSelect_ is cleared first so that a refusal whose selection
    // never arrived does not swallow a later, allowed selection.
    void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override {
        blockSelect_ = false;
        if (index != currentIndex() && !view_->quiet && currentIndex().isValid() &&
            view_->AskLeave(currentIndex(), index)) {
            blockSelect_ = true;
            return;
        }
        QItemSelectionModel::setCurrentIndex(index, command);
    }
    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override {
        // The selection that follows a refused move of the active cell is refused with it.
        if (blockSelect_) {
            blockSelect_ = false;
            return;
        }
        QItemSelectionModel::select(selection, command);
    }
    void select(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override {
        select(QItemSelection(index, index), command);
    }

  private:
    GridView* view_;
    bool blockSelect_ = false;
};

}  // namespace

// A negative value leaves the style's colour in place. The background goes into both Button and
// Window because styles differ in which of the two they fill a header with.
void ApplyHeaderColors(QStyleOptionHeader& option, std::int64_t back, std::int64_t fore) {
    if (back >= 0) {
        const QColor color = ColorFromBgr(static_cast<std::uint32_t>(back));
        option.palette.setColor(QPalette::Button, color);
        option.palette.setColor(QPalette::Window, color);
    }
    if (fore >= 0)
        option.palette.setColor(QPalette::ButtonText, ColorFromBgr(static_cast<std::uint32_t>(fore)));
}

namespace {

// A cell without an item list gives an empty list.
QStringList Items(const GridCell& cell) {
    QStringList list;
    if (cell.items) {
        for (const std::string& item : *cell.items)
            list << QString::fromStdString(item);
    }
    return list;
}

}  // namespace

// setModel creates a default selection model, so the grid's own one can only replace it
// afterwards, and the old one is deleted by hand. Rows are one font line plus 6 pixels high, the
// same line height GridHeader uses for its header rows.
GridView::GridView(QWidget* parent) : QTableView(parent), model_(new GridModel(this)) {
    setModel(model_);
    auto* old = selectionModel();
    setSelectionModel(new GridSelectionModel(model_, this));
    delete old;
    setHorizontalHeader(new GridHeader(model_, this));
    setItemDelegate(new GridDelegate(this));
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // The corner cell shows the text and colours of header cell (0, 0).
    corner_ = findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
    if (corner_ != nullptr)
        corner_->installEventFilter(this);
}

void GridView::RefreshHeaders() {
    horizontalHeader()->viewport()->update();
    verticalHeader()->viewport()->update();
    if (corner_ != nullptr)
        corner_->update();
}

bool GridView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == corner_ && event->type() == QEvent::Paint) {
        PaintCorner(corner_);
        // Returning true keeps the button from painting over what PaintCorner drew.
        return true;
    }
    return QTableView::eventFilter(watched, event);
}

void GridView::PaintCorner(QWidget* corner) {
    QStyleOptionHeader option;
    option.initFrom(corner);
    option.rect = corner->rect();
    option.position = QStyleOptionHeader::OnlyOneSection;
    option.textAlignment = Qt::AlignCenter;
    option.text = QString::fromStdString(model_->Cell(0, 0).text);
    // Row 0 of the row headers is the corner, so its colours come from RowHeaderColor(0, ...).
    ApplyHeaderColors(option, model_->RowHeaderColor(0, true), model_->RowHeaderColor(0, false));
    QPainter painter(corner);
    corner->style()->drawControl(QStyle::CE_Header, &option, &painter, corner);
}

QString GridView::EditorText() const {
    if (const auto* line = qobject_cast<const QLineEdit*>(editor_.data()))
        return line->text();
    if (const auto* combo = qobject_cast<const QComboBox*>(editor_.data()))
        return combo->currentText();
    return {};
}

void GridView::SetEditorText(const QString& text) {
    if (auto* line = qobject_cast<QLineEdit*>(editor_.data())) {
        // The caret keeps its place unless the new text is shorter; with the caret at 5 and new
        // text "abc" it goes to 3.
        const int caret = std::min(line->cursorPosition(), static_cast<int>(text.size()));
        line->setText(text);
        line->setCursorPosition(caret);
    } else if (auto* combo = qobject_cast<QComboBox*>(editor_.data())) {
        const int index = combo->findText(text);
        // An item that matches is chosen. Otherwise only an editable list shows the text, and a
        // fixed list keeps its current choice.
        if (index >= 0) {
            combo->setCurrentIndex(index);
        } else if (combo->isEditable()) {
            combo->setEditText(text);
        }
    }
}

// Does nothing while an editor is open or when there is no active cell.
void GridView::BeginEdit() {
    if (!Editing() && currentIndex().isValid())
        edit(currentIndex());
}

void GridView::EndEdit(bool commit) {
    QWidget* editor = editor_.data();
    if (editor == nullptr)
        return;
    // The value is stored before closeEditor, while the editor widget can still be read. This goes
    // through StoreEdit, so a real change reports CellChanged.
    if (commit)
        StoreEdit(editor, editCol_, editRow_);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    editor_ = nullptr;
}

void GridView::LayoutNow() {
    executeDelayedItemsLayout();
    updateGeometries();
}

// Takes grid coordinates: header row 0, header column 0 and anything beyond the data are ignored.
// quiet makes the selection model skip AskLeave, so the program's own moves are neither asked
// about nor refused.
void GridView::MoveActive(int col, int row) {
    if (col < 1 || row < 1 || col > model_->Cols() || row > model_->Rows())
        return;
    quiet = true;
    setCurrentIndex(model_->index(row - 1, col - 1));
    quiet = false;
}

// Both return 1-based grid coordinates, or 0 when no cell is active.
int GridView::ActiveCol() const {
    return currentIndex().isValid() ? currentIndex().column() + 1 : 0;
}
int GridView::ActiveRow() const {
    return currentIndex().isValid() ? currentIndex().row() + 1 : 0;
}

void GridView::EditorOpened(QWidget* editor, int col, int row) {
    editor_ = editor;
    editCol_ = col;
    editRow_ = row;
}

void GridView::EditorClosed(QWidget* editor) {
    if (editor_ == editor)
        editor_ = nullptr;
}

// Both the combo's activated handler and setModelData can store the same edit. The second call
// finds the text unchanged and returns, so CellChanged is reported once per real change.
void GridView::StoreEdit(QWidget* editor, int col, int row) {
    if (!model_->Valid(col, row) || editor == nullptr)
        return;
    GridCell& cell = model_->Cell(col, row);
    std::string value;
    if (const auto* line = qobject_cast<const QLineEdit*>(editor))
        value = line->text().toStdString();
    if (const auto* combo = qobject_cast<const QComboBox*>(editor))
        value = combo->currentText().toStdString();
    if (value == cell.text)
        return;
    cell.text = std::move(value);
    model_->Touch(col, row);
    GridEventArgs args{.col = col, .row = row};
    Report(GridEvent::CellChanged, args);
}

void GridView::ToggleCheck(int col, int row) {
    if (!model_->Valid(col, row))
        return;
    GridCell& cell = model_->Cell(col, row);
    if (cell.kind != CellKind::CheckBox || cell.locked)
        return;
    // Any text other than "1", including an empty one, becomes "1".
    cell.text = cell.text == "1" ? "0" : "1";
    model_->Touch(col, row);
    // ButtonClicked carries the new state, and CellChanged follows it, so both handlers already
    // see the toggled text.
    GridEventArgs clicked{.col = col, .row = row, .down = cell.text == "1"};
    Report(GridEvent::ButtonClicked, clicked);
    GridEventArgs changed{.col = col, .row = row};
    Report(GridEvent::CellChanged, changed);
}

// LeavingCell is always reported. RowChanged is reported only when the target row differs and
// LeavingCell was not cancelled. Moving from (2, 3) to (4, 3) asks only LeavingCell, while moving
// to (2, 5) asks both. A true result refuses the move, and an invalid target gives newCol and
// newRow 0.
bool GridView::AskLeave(const QModelIndex& from, const QModelIndex& to) {
    const int col = from.column() + 1;
    const int row = from.row() + 1;
    const int newCol = to.isValid() ? to.column() + 1 : 0;
    const int newRow = to.isValid() ? to.row() + 1 : 0;
    GridEventArgs leaving{.col = col, .row = row, .newCol = newCol, .newRow = newRow};
    Report(GridEvent::LeavingCell, leaving);
    if (leaving.cancel || row == newRow)
        return leaving.cancel;
    GridEventArgs rowChange{.col = col, .row = row, .newCol = newCol, .newRow = newRow};
    Report(GridEvent::RowChanged, rowChange);
    return rowChange.cancel;
}

void GridView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The cell is taken before the base handler runs, because that handler may open an editor over
    // it.
    const QModelIndex index = indexAt(event->position().toPoint());
    QTableView::mouseDoubleClickEvent(event);
    if (index.isValid()) {
        GridEventArgs args{.col = index.column() + 1, .row = index.row() + 1};
        Report(GridEvent::DoubleClick, args);
    }
}

void GridView::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    // Right presses never reach the base handler, so they neither move the active cell nor select
    // anything. They are reported only over a cell, with viewport coordinates.
    if (event->button() == Qt::RightButton) {
        if (index.isValid()) {
            GridEventArgs args{.col = index.column() + 1,
                               .row = index.row() + 1,
                               .x = event->position().toPoint().x(),
                               .y = event->position().toPoint().y()};
            Report(GridEvent::RightClick, args);
        }
        return;
    }
    QTableView::mousePressEvent(event);
}

void GridView::mouseReleaseEvent(QMouseEvent* event) {
    QTableView::mouseReleaseEvent(event);
    // Button codes: right 2, middle 4, any other 1. Shift is 1 or 0. The release is reported
    // wherever it happens, cells or not.
    GridEventArgs args{.x = event->position().toPoint().x(),
                       .y = event->position().toPoint().y(),
                       .button = event->button() == Qt::RightButton    ? 2
                                 : event->button() == Qt::MiddleButton ? 4
                                                                       : 1,
                       .shift = (event->modifiers() & Qt::ShiftModifier) != 0 ? 1 : 0};
    Report(GridEvent::MouseUp, args);
}

void GridView::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    if (quietScroll)
        return;
    // columnAt and rowAt give -1 over an empty area, so the reported top-left cell is then 0.
    GridEventArgs args{.col = columnAt(0) + 1, .row = rowAt(0) + 1};
    Report(GridEvent::TopLeftChanged, args);
}

void GridView::Report(GridEvent event, GridEventArgs& args) {
    const auto* control = dynamic_cast<const Control*>(Window::FromWidget(this));
    Window* window = control != nullptr ? control->GetParentWindow() : nullptr;
    // Change events are dropped while the window fills its controls, so that filling by the
    // program reports nothing.
    if (IsChangeEvent(event) && window != nullptr && window->IsFilling())
        return;
    switch (event) {
        case GridEvent::CellChanged:
            if (events.cellChanged)
                events.cellChanged(args.col, args.row);
            break;
        case GridEvent::EditTextChanged:
            if (events.editTextChanged)
                events.editTextChanged(args.col, args.row);
            break;
        case GridEvent::LeavingCell:
            // Handlers get args.cancel by reference. What they set there is what AskLeave reads
            // back and what the window's handler sees next.
            if (events.leavingCell)
                events.leavingCell(args.col, args.row, args.newCol, args.newRow, args.cancel);
            break;
        case GridEvent::RowChanged:
            // The handler's keep flag is args.cancel, so keeping the row refuses the move.
            if (events.rowChanged)
                events.rowChanged(args.row, args.newRow, args.cancel);
            break;
        case GridEvent::ButtonClicked:
            if (events.buttonClicked)
                events.buttonClicked(args.col, args.row, args.down);
            break;
        case GridEvent::DoubleClick:
            if (events.doubleClicked)
                events.doubleClicked(args.col, args.row);
            break;
        case GridEvent::RightClick:
            if (events.rightClicked)
                events.rightClicked(args.col, args.row, args.x, args.y);
            break;
        case GridEvent::MouseUp:
            if (events.mouseUp)
                events.mouseUp(args.button, args.shift, args.x, args.y);
            break;
        case GridEvent::TopLeftChanged:
            if (events.topLeftChanged)
                events.topLeftChanged(args.col, args.row);
            break;
        // Focus events have no grid handler and reach only the window.
        case GridEvent::SetFocus:
        case GridEvent::KillFocus:
            break;
    }
    // The window may have been destroyed by the handler above (a screen that closes on a double click).
    if (control == nullptr || dynamic_cast<const Control*>(Window::FromWidget(this)) != control ||
        window == nullptr)
        return;
    // The window's handler receives the control's dialog id and the same args, possibly already
    // changed by the grid handler.
    window->OnGridEvent(control->GetDlgCtrlID(), event, args);
}

GridDelegate::GridDelegate(GridView* view) : QStyledItemDelegate(view), view_(view) {}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    // The view's grid coordinates are one more than the model index, which holds only data cells.
    const int col = index.column() + 1;
    const int row = index.row() + 1;
    const GridCell& cell = view_->Model()->Cell(col, row);
    QWidget* editor = nullptr;
    if (cell.kind == CellKind::List) {
        auto* combo = new QComboBox(parent);
        combo->addItems(Items(cell));
        combo->setEditable(cell.listEditable);
        // Choosing an item stores it at once through the edit cell the view recorded in
        // EditorOpened, without waiting for the editor to close.
        QObject::connect(combo, &QComboBox::activated, combo, [this, combo] {
            // A choice from the list is the cell's new value at once.
            view_->StoreEdit(combo, view_->EditCol(), view_->EditRow());
        });
        editor = combo;
    } else {
        // The limit counts CP932 bytes, as the field the cell is stored in does.
        auto* line = new EditWidget(parent);
        if (cell.maxLength > 0)
            line->byteLimit = cell.maxLength;
        // Character class 3 accepts digits only, and an empty text stays acceptable.
        if (cell.charClass == 3) {
            line->setValidator(
                new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), line));
        }
        // textEdited fires only for the operator's typing, not for setText, so filling the editor
        // reports nothing.
        QObject::connect(line, &QLineEdit::textEdited, line, [this, col, row](const QString&) {
            GridEventArgs args{.col = col, .row = row};
            view_->Report(GridEvent::EditTextChanged, args);
        });
        editor = line;
    }
    (void)option;
    // The view must know the open editor for Editing, EditorText and EndEdit to work.
    view_->EditorOpened(editor, col, row);
    return editor;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const GridCell& cell = view_->Model()->Cell(index.column() + 1, index.row() + 1);
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        const int at = combo->findText(QString::fromStdString(cell.text));
        // Index -1 clears the choice when the cell's text is not among the items; an editable list
        // then shows that text.
        combo->setCurrentIndex(at);
        if (at < 0 && combo->isEditable())
            combo->setEditText(QString::fromStdString(cell.text));
        return;
    }
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        // Typing into a cell replaces it; a typed first key arrives after this as an ordinary key.
        if (line->text().isEmpty())
            line->setText(QString::fromStdString(cell.text));
    }
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* /*model*/,
                                const QModelIndex& index) const {
    // The model argument is not used; storing through the view keeps the change reporting in one
    // place.
    view_->StoreEdit(editor, index.column() + 1, index.row() + 1);
}

void GridDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
    // The view forgets the editor before the base class lets go of the widget.
    view_->EditorClosed(editor);
    QStyledItemDelegate::destroyEditor(editor, index);
}

bool GridDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                               const QModelIndex& index) {
    const GridCell& cell = view_->Model()->Cell(index.column() + 1, index.row() + 1);
    if (cell.kind == CellKind::CheckBox) {
        // A check box toggles on a left-button release or the space key, and is never opened in an
        // editor.
        const bool click = event->type() == QEvent::MouseButtonRelease &&
                           static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        const bool space =
            event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space;
        if (click || space) {
            view_->ToggleCheck(index.column() + 1, index.row() + 1);
            return true;
        }
        // Double clicks are swallowed so that the DoubleClicked edit trigger does not open an
        // editor on a check box. Other events go unhandled.
        return event->type() == QEvent::MouseButtonDblClick;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

GridHeader::GridHeader(GridModel* model, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), model_(model) {
    // Clicking a column header neither selects nor sorts.
    setSectionsClickable(false);
    setHighlightSections(false);
}

// With a 16-pixel font and a vertical header "ABCD", the first row is 16 * 4 + 6 = 70 pixels high.
int GridHeader::FirstRowHeight() const {
    // A vertical header needs a line per character.
    qsizetype lines = 1;
    for (int c = 1; c <= model_->Cols(); ++c) {
        if (model_->VerticalHeader(c))
            lines = std::max(lines, QString::fromStdString(model_->Cell(c, 0).text).size());
    }
    return fontMetrics().height() * static_cast<int>(lines) + 6;
}

QSize GridHeader::sizeHint() const {
    QSize size = QHeaderView::sizeHint();
    // Each header row after the first adds one line; with two rows and the example above the
    // header is 70 + 22 = 92 pixels high.
    size.setHeight(FirstRowHeight() + (fontMetrics().height() + 6) * (model_->HeaderRows() - 1));
    return size;
}

void GridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    const int col = logicalIndex + 1;
    const int rows = model_->HeaderRows();
    const int lineHeight = fontMetrics().height() + 6;
    // The first header row takes whatever the lower rows leave. With a 92-pixel section, two rows
    // and 22-pixel lines it is 70 high, and the second row starts at 70 and is 22 high.
    const int firstHeight =
        rows == 1 ? rect.height() : std::max(lineHeight, rect.height() - lineHeight * (rows - 1));
    for (int headerRow = 0; headerRow < rows; ++headerRow) {
        const int top = headerRow == 0 ? 0 : firstHeight + (headerRow - 1) * lineHeight;
        const int cellHeight = headerRow == 0 ? firstHeight : lineHeight;
        QRect cellRect(rect.left(), rect.top() + top, rect.width(), cellHeight);
        bool covered = false;
        for (const GridJoin& j : model_->Joins()) {
            const bool inside =
                col >= j.col && col < j.col + j.cols && headerRow >= j.row && headerRow < j.row + j.rows;
            if (!inside)
                continue;
            // Only a join's first cell is drawn, and the join's other cells are skipped.
            if (col != j.col || headerRow != j.row) {
                covered = true;  // drawn by the join's first cell
                break;
            }
            int width = 0;
            // The joined width adds the section widths of the joined columns that exist.
            for (int c = j.col; c < j.col + j.cols && c <= model_->Cols(); ++c)
                width += sectionSize(c - 1);
            cellRect.setWidth(width);
            // The height runs from this row to the bottom, less the rows below the join. A join of
            // 2 rows from row 0 in a 92-pixel, 2-row header is 92 high, while a 1-row join is 92 -
            // 22 = 70 high.
            cellRect.setHeight(rect.height() - top -
                               (rows - headerRow - std::min(j.rows, rows - headerRow)) * lineHeight);
        }
        if (covered)
            continue;
        QStyleOptionHeader option;
        initStyleOption(&option);
        option.rect = cellRect;
        option.section = logicalIndex;
        option.textAlignment = Qt::AlignCenter;
        option.text =
            QString::fromStdString(headerRow == 0 ? model_->Cell(col, 0).text : model_->SecondHeader(col));
        ApplyHeaderColors(option, model_->ColumnHeaderColor(col, headerRow, true),
                          model_->ColumnHeaderColor(col, headerRow, false));
        // A vertical header gets one character per line, matching the line count FirstRowHeight
        // made room for.
        if (headerRow == 0 && model_->VerticalHeader(col)) {
            QStringList letters;
            for (const QChar c : option.text)
                letters << QString(c);
            option.text = letters.join(QLatin1Char('\n'));
        }
        // The clip keeps each header cell, possibly widened by a join, from drawing outside its
        // own rectangle. save and restore keep that clip away from the cells drawn next.
        painter->save();
        painter->setClipRect(cellRect);
        style()->drawControl(QStyle::CE_Header, &option, painter, this);
        painter->restore();
    }
}

}  // namespace ui
