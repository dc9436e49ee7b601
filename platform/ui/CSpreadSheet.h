// The grid every list screen uses. Column 0 is the row header, row 0 the column header (a second header row
// can be added); cells are addressed by (column, row) from 1. Block operations act on the cells chosen by
// SelectColumn and SelectRow, -1 meaning all of them (row -1: the whole column). Header cells can also be
// addressed as header row -1000 + k (k = 0, 1) and column -1000 + c.
//
// Changes made by the program (fills, SetCellText, SetActiveCell) fire no events; the operator's do: a
// changed value (CellChanged), typing in a cell (EditTextChanged), leaving a cell or row (LeavingCell,
// RowChanged, both able to keep the grid where it is), check-box clicks (ButtonClicked), double and right
// clicks, mouse-up and scrolling (TopLeftChanged).
#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/GridModel.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

class GridView;

class CSpreadSheet : public Control {
  public:
    enum class SelectMode { SingleCell = 0, SingleRow = 1, MultiRow = 2 };
    struct Block {
        int col1, row1, col2, row2;
    };

    bool Accepts(const QWidget* widget) const override;

    // Size.
    void SetColumnCount(int cols);
    int GetColumnCount() const;
    void SetRowCount(int rows);
    int GetRowCount() const;
    void SetHeaderRowCount(int rows);  // 1 or 2

    // Block addressing and block properties.
    void SelectColumn(int col);
    void SelectRow(int row);
    void SetLocked(bool locked);
    void SetColumnHidden(bool hidden);
    void SetRowHidden(bool hidden);
    void SetCellKind(CellKind kind);
    void SetCheckCaption(std::string_view caption);
    void SetListItems(std::string_view tabSeparated);
    void SetListEditable(bool editable);
    void SetMaxTextLength(int bytes);  // CP932 bytes the operator may type into a cell
    void SetCharClass(int charClass);  // 3 digits only, 6 anything
    void SetListIndex(int index);      // the addressed cell(s)
    int GetListIndex() const;          // the addressed cell
    std::string GetCurrentText() const;
    void SetCurrentText(std::string_view text);

    // Cells.
    void SetCellText(int col, int row, std::string_view text);  // row -1: every data row of the column
    bool GetCellText(int col, int row, std::string& text) const;
    std::string GetCellText(int col, int row) const;
    bool IsCellLocked(int col, int row) const;
    CellKind GetCellKind(int col, int row) const;
    bool JoinCells(int col, int row, int cols, int rows);
    // The join a header cell belongs to (cols, rows); {1, 1} when none.
    std::pair<int, int> GetJoinSpan(int col, int headerRow) const;
    void CopyBlock(int col1, int row1, int col2, int row2, int destCol, int destRow);
    void Sort(int col, bool ascending = true, int firstRow = 1, int lastRow = -1);

    // Sizes in the grid's units: widths in average characters, heights in points.
    void SetColumnWidth(int col, double width);
    // At least `width`, and wide enough for the column's heading to show whole.
    void SetColumnWidthForHeading(int col, double width);
    void SetRowHeight(int row, double height);
    int GetColumnWidthPixels(int col) const;

    // Editing.
    bool GetEditing() const;
    void SetEditing(bool editing);

    // Active cell, scrolling, selection.
    void SetActiveCell(int col, int row);
    int GetActiveRow() const;
    int GetActiveColumn() const;
    void SetTopRow(int row);
    int GetTopRow() const;
    void SetSelectMode(SelectMode mode);
    // Selection blocks in the order they were made; while whole rows are selected, one block per row.
    int GetSelectionCount() const;
    Block GetSelection(int index) const;
    void SelectRows(int firstRow, int lastRow, bool add);  // as the operator selects rows

    // Look.
    void SetFocusMark(bool on) { focusMark_ = on; }
    bool GetFocusMark() const { return focusMark_; }
    void SetSelectionColors(std::uint32_t backBgr, std::uint32_t foreBgr);
    // Colours as Windows colour values (0xBBGGRR); -1 is the default. A cell is drawn in its own colour, else
    // its row's, else (locked) the locked-cell background. Header cells: their own, else the header row's,
    // else the headers'.
    void SetRowColors(int row, std::int64_t backBgr, std::int64_t foreBgr);  // row 0: the column headers
    void SetBackColor(
        std::int64_t bgr);  // the addressed block; SelectRow(0): column headers, SelectColumn(0):
    void SetForeColor(std::int64_t bgr);  // row headers; rows added later take a whole column's colour
    void SetCellColors(int col, int row, std::int64_t backBgr, std::int64_t foreBgr);  // headers: row/col 0
    void SetHeaderColors(std::int64_t backBgr, std::int64_t foreBgr);  // every header cell and the corner
    void SetLockedBackColor(std::int64_t bgr);
    // The colours a cell is drawn with (-1: the default); row 0 and column 0 are header cells.
    std::int64_t GetBackColor(int col, int row) const;
    std::int64_t GetForeColor(int col, int row) const;
    void SetFontName(std::string_view face);
    void SetFontSize(double points);

    // Events.
    void OnCellChanged(std::function<void(int col, int row)> handler);
    void OnEditTextChanged(std::function<void(int col, int row)> handler);
    void OnLeavingCell(std::function<void(int col, int row, int newCol, int newRow, bool& cancel)> handler);
    void OnRowChanged(std::function<void(int row, int newRow, bool& keep)> handler);
    void OnButtonClicked(std::function<void(int col, int row, bool down)> handler);
    void OnDoubleClick(std::function<void(int col, int row)> handler);
    void OnRightClick(std::function<void(int col, int row, int x, int y)> handler);
    void OnMouseUp(std::function<void(int button, int shift, int x, int y)> handler);
    void OnTopLeftChanged(std::function<void(int col, int row)> handler);

    GridView* View() const;
    // Also the grid's SetFocus and KillFocus events.
    void FocusChanged(bool gained) override;

  private:
    GridModel* Model() const;
    // Header addresses (-1000 + k) to the model's.
    static int HeaderRow(int row);
    static int HeaderCol(int col);
    // Calls `apply` for each cell of the addressed block (and the column formats when all rows are meant).
    template <class Apply>
    void ForBlock(Apply apply);
    void SetText(int col, int row, std::string text);
    std::vector<Block> SelectionBlocks() const;

    int blockCol_ = -1;
    int blockRow_ = -1;
    bool focusMark_ = false;
};

}  // namespace ui
