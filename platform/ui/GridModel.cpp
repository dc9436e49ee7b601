/*
 * Holds a grid's cells for a Qt table view in the grid's own coordinates. Row 0 is the column
 * header row and column 0 the row header column, so cells_[row][col] is Qt's index (row - 1, col -
 * 1). Each row, the header row included, has cols + 1 cells and an entry in rowLooks_. Colors are
 * signed BGR values, where a negative value means the cell has none of its own. The color lookups
 * fall back from cell to row look to the grid's defaults.
 */
#include "platform/ui/GridModel.h"

#include "platform/ui/Color.h"

#include <QColor>
#include <algorithm>
#include <numeric>

namespace ui {

namespace {
// A negative value becomes an invalid QVariant, so the view uses its own color.
QVariant ColorOrDefault(std::int64_t bgr) {
    return bgr < 0 ? QVariant() : QVariant(ColorFromBgr(static_cast<std::uint32_t>(bgr)));
}
}  // namespace

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {
    // The header row exists from the start; SetCols(0) gives it its single row-header cell.
    cells_.resize(1);
    rowLooks_.resize(1);
    SetCols(0);
}

void GridModel::SetRows(int rows) {
    rows = std::max(0, rows);
    const int old = Rows();
    if (rows == old)
        return;
    if (rows > old) {
        beginInsertRows(QModelIndex(), old, rows - 1);
        for (int r = old + 1; r <= rows; ++r) {
            // New rows take the column formats, then lose their text: check cells start at "0",
            // other cells start empty, and the row header shows the 1-based row number. Growing
            // from 2 to 4 rows therefore adds headers "3" and "4".
            std::vector<GridCell> row(columnFormats_);
            for (GridCell& c : row)
                c.text = c.kind == CellKind::CheckBox ? "0" : "";
            if (!row.empty())
                row[0].text = std::to_string(r);
            cells_.push_back(std::move(row));
            rowLooks_.emplace_back();
        }
        endInsertRows();
        return;
    }
    beginRemoveRows(QModelIndex(), rows, old - 1);
    // One more than rows, to keep the header row.
    cells_.resize(static_cast<std::size_t>(rows) + 1);
    rowLooks_.resize(static_cast<std::size_t>(rows) + 1);
    endRemoveRows();
}

void GridModel::SetCols(int cols) {
    cols = std::max(0, cols);
    beginResetModel();
    cols_ = cols;
    const auto width = static_cast<std::size_t>(cols) + 1;
    // Every row, the header row included, is widened or cut to cols + 1 cells.
    for (auto& row : cells_)
        row.resize(width);
    secondHeader_.resize(width);
    verticalHeader_.resize(width);
    columnFormats_.resize(width);
    endResetModel();
}

void GridModel::SetHeaderRows(int rows) {
    headerRows_ = std::clamp(rows, 1, 2);
    emit headerDataChanged(Qt::Horizontal, 0, std::max(0, cols_ - 1));
}

void GridModel::Touch(int col, int row) {
    // Header cells map to Qt header sections: (3, 0) is horizontal section 2 and (0, 5) is
    // vertical section 4. The corner (0, 0) signals nothing.
    if (row == 0 || col == 0) {
        if (row == 0 && col > 0)
            emit headerDataChanged(Qt::Horizontal, col - 1, col - 1);
        if (col == 0 && row > 0)
            emit headerDataChanged(Qt::Vertical, row - 1, row - 1);
        return;
    }
    const QModelIndex i = index(row - 1, col - 1);
    emit dataChanged(i, i);
}

void GridModel::TouchAll() {
    if (Rows() > 0 && cols_ > 0)
        emit dataChanged(index(0, 0), index(Rows() - 1, cols_ - 1));
    emit headerDataChanged(Qt::Horizontal, 0, std::max(0, cols_ - 1));
    emit headerDataChanged(Qt::Vertical, 0, std::max(0, Rows() - 1));
}

void GridModel::SortRows(int col, int first, int last, bool ascending) {
    // Row 0 never moves, and the range is clamped to the rows that exist, so fewer than two rows
    // leaves nothing to sort. Column 0 is allowed and sorts by the row header text.
    first = std::max(1, first);
    last = std::min(Rows(), last);
    if (col < 0 || col > cols_ || first >= last)
        return;
    std::vector<int> order(static_cast<std::size_t>(last - first + 1));
    std::iota(order.begin(), order.end(), first);
    const auto key = [&](int r) -> const std::string& {
        const GridCell& c = Cell(col, r);
        return c.kind == CellKind::CheckBox ? c.caption : c.text;
    };
    // Keys compare as byte strings, so "10" sorts before "9", and the stable sort keeps equal keys
    // in their order. Rows 1 to 3 with keys "b", "a", "c", sorted ascending, give the order 2, 1,
    // 3.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return ascending ? key(a) < key(b) : key(b) < key(a); });
    std::vector<std::vector<GridCell>> rows;
    std::vector<GridRowLook> looks;
    for (const int r : order) {
        // Whole rows move together with their looks, row header cell included, so row numbers
        // travel with their rows.
        rows.push_back(cells_[static_cast<std::size_t>(r)]);
        looks.push_back(rowLooks_[static_cast<std::size_t>(r)]);
    }
    for (int r = first; r <= last; ++r) {
        cells_[static_cast<std::size_t>(r)] = std::move(rows[static_cast<std::size_t>(r - first)]);
        rowLooks_[static_cast<std::size_t>(r)] = looks[static_cast<std::size_t>(r - first)];
    }
    TouchAll();
}

int GridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Rows();
}

int GridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : cols_;
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const int row = index.row() + 1;
    const int col = index.column() + 1;
    const GridCell& c = Cell(col, row);
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return QString::fromStdString(c.kind == CellKind::CheckBox ? c.caption : c.text);
        case Qt::CheckStateRole:
            if (c.kind != CellKind::CheckBox)
                return {};
            // Only the text "1" shows as checked; any other text shows unchecked.
            return c.text == "1" ? Qt::Checked : Qt::Unchecked;
        case Qt::BackgroundRole:
            return ColorOrDefault(BackOf(col, row));
        case Qt::ForegroundRole:
            return ColorOrDefault(ForeOf(col, row));
        default:
            return {};
    }
}

std::int64_t GridModel::BackOf(int col, int row) const {
    if (row == 0)
        return ColumnHeaderColor(col, 0, true);
    if (col == 0)
        return RowHeaderColor(row, true);
    const GridCell& c = Cell(col, row);
    // A cell's background comes from its own color first, then its row's look, then the locked
    // color if it is locked, and otherwise it has none.
    if (c.back >= 0)
        return c.back;
    if (RowLook(row).back >= 0)
        return RowLook(row).back;
    return c.locked ? lockedBack_ : -1;
}

std::int64_t GridModel::ForeOf(int col, int row) const {
    if (row == 0)
        return ColumnHeaderColor(col, 0, false);
    if (col == 0)
        return RowHeaderColor(row, false);
    const GridCell& c = Cell(col, row);
    // A cell without a foreground of its own takes its row's, which may itself be none.
    return c.fore >= 0 ? c.fore : RowLook(row).fore;
}

std::int64_t GridModel::ColumnHeaderColor(int col, int headerRow, bool back) const {
    // The corner takes the row header color of row 0, which reads Cell(0, 0).
    if (col == 0)
        return RowHeaderColor(0, back);
    const GridCell& c = Cell(col, 0);
    // Only header row 0 consults the header cell's own color. Any header row then falls back to
    // row look 0 and then to the header default.
    if (headerRow == 0 && (back ? c.back : c.fore) >= 0)
        return back ? c.back : c.fore;
    const GridRowLook& look = RowLook(0);
    if ((back ? look.back : look.fore) >= 0)
        return back ? look.back : look.fore;
    return back ? headerBack_ : headerFore_;
}

std::int64_t GridModel::RowHeaderColor(int row, bool back) const {
    const GridCell& c = Cell(0, row);
    // Row header colors come from the column 0 cell or the header default; row looks do not apply
    // to them.
    if ((back ? c.back : c.fore) >= 0)
        return back ? c.back : c.fore;
    return back ? headerBack_ : headerFore_;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role == Qt::BackgroundRole || role == Qt::ForegroundRole) {
        const bool back = role == Qt::BackgroundRole;
        if (orientation == Qt::Vertical) {
            if (section + 1 > Rows())
                return {};
            return ColorOrDefault(RowHeaderColor(section + 1, back));
        }
        if (section + 1 > cols_)
            return {};
        return ColorOrDefault(ColumnHeaderColor(section + 1, 0, back));
    }
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical) {
        return section + 1 <= Rows() ? QString::fromStdString(Cell(0, section + 1).text) : QVariant();
    }
    if (section + 1 > cols_)
        return {};
    return QString::fromStdString(Cell(section + 1, 0).text);
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    const GridCell& c = Cell(index.column() + 1, index.row() + 1);
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Locked and display-only cells can be selected but not edited. Check cells are toggled, not
    // edited as text.
    if (c.locked || c.kind == CellKind::DisplayOnly)
        return f;
    if (c.kind == CellKind::CheckBox)
        return f | Qt::ItemIsUserCheckable;
    return f | Qt::ItemIsEditable;
}

}  // namespace ui
