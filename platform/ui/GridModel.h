// The cells of the grid behind CSpreadSheet: row 0 and column 0 are the headers (an optional second header
// row is kept beside them), rows 1..n and columns 1..m the data. Besides the text each cell carries its kind,
// lock, check caption, list items, length limit and character class. Formats given to a whole column also
// hold for rows added later. The Qt model shows the data cells; the headers reach the view through
// headerData.
#pragma once

#include <QAbstractTableModel>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ui {

enum class CellKind : std::uint8_t { Text = 1, DisplayOnly = 4, List = 8, CheckBox = 10 };

struct GridCell {
    std::string text;  // check box: "1" or "0"; list: the chosen item
    std::string caption;
    std::shared_ptr<const std::vector<std::string>> items;
    CellKind kind = CellKind::Text;
    bool locked = false;
    bool listEditable = false;
    std::int16_t maxLength = 0;  // CP932 bytes, 0 = no limit
    std::uint8_t charClass = 6;  // 3 digits only, 6 anything
    std::int64_t back = -1;      // Windows colour value, -1 = the row's, the lock's or the default
    std::int64_t fore = -1;
};

struct GridRowLook {
    bool hidden = false;
    int height = 0;          // pixels, 0 = the default
    std::int64_t back = -1;  // Windows colour value, -1 = the default
    std::int64_t fore = -1;
};

struct GridJoin {
    int col, row, cols, rows;  // header space: rows 0 and 1 are the header rows
};

class GridModel : public QAbstractTableModel {
  public:
    explicit GridModel(QObject* parent);

    int Rows() const { return static_cast<int>(cells_.size()) - 1; }
    int Cols() const { return cols_; }
    void SetRows(int rows);
    void SetCols(int cols);
    int HeaderRows() const { return headerRows_; }
    void SetHeaderRows(int rows);

    bool Valid(int col, int row) const { return col >= 0 && col <= cols_ && row >= 0 && row <= Rows(); }
    GridCell& Cell(int col, int row) {
        return cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
    }
    const GridCell& Cell(int col, int row) const {
        return cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
    }
    std::string& SecondHeader(int col) { return secondHeader_[static_cast<std::size_t>(col)]; }
    const std::string& SecondHeader(int col) const { return secondHeader_[static_cast<std::size_t>(col)]; }
    // A column header written top to bottom (the "@" faces).
    bool VerticalHeader(int col) const { return verticalHeader_[static_cast<std::size_t>(col)] != 0; }
    void SetVerticalHeader(int col, bool vertical) {
        verticalHeader_[static_cast<std::size_t>(col)] = vertical;
    }
    GridCell& ColumnFormat(int col) { return columnFormats_[static_cast<std::size_t>(col)]; }
    GridRowLook& RowLook(int row) { return rowLooks_[static_cast<std::size_t>(row)]; }
    const GridRowLook& RowLook(int row) const { return rowLooks_[static_cast<std::size_t>(row)]; }
    // Colours (Windows colour values, -1 = the default): of locked cells without a colour of their own, and
    // of the header cells without one (both header rows, the row headers and the corner).
    void SetLockedBack(std::int64_t bgr) { lockedBack_ = bgr; }
    void SetHeaderColors(std::int64_t back, std::int64_t fore) {
        headerBack_ = back;
        headerFore_ = fore;
    }
    // The colours a cell is drawn with, -1 for the default (a cell's own, else its row's, else the locked
    // colour). Header cells: their own, else the header row's (SetRowColors of row 0, column headers only),
    // else the headers'. `headerRow` 1 is the second header row; row 0 of the row headers is the corner.
    std::int64_t BackOf(int col, int row) const;
    std::int64_t ForeOf(int col, int row) const;
    std::int64_t ColumnHeaderColor(int col, int headerRow, bool back) const;
    std::int64_t RowHeaderColor(int row, bool back) const;
    std::vector<GridJoin>& Joins() { return joins_; }
    const std::vector<GridJoin>& Joins() const { return joins_; }

    // The view redraws a cell, or everything.
    void Touch(int col, int row);
    void TouchAll();
    // Sorts data rows `first`..`last` by the text of `col` (check boxes by their caption); stable.
    void SortRows(int col, int first, int last, bool ascending);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    std::vector<std::vector<GridCell>> cells_;  // [row][col], row 0 and col 0 the headers
    std::vector<std::string> secondHeader_;
    std::vector<char> verticalHeader_;
    std::vector<GridCell> columnFormats_;
    std::vector<GridRowLook> rowLooks_;
    std::vector<GridJoin> joins_;
    int cols_ = 0;
    int headerRows_ = 1;
    std::int64_t lockedBack_ = -1;
    std::int64_t headerBack_ = -1;
    std::int64_t headerFore_ = -1;
};

}  // namespace ui
