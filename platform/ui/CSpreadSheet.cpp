/*
 * Drives a GridView and its GridModel through a spreadsheet interface that addresses cells by
 * 1-based column and row, with 0 standing for the header row or header column. Many setters act on
 * a block chosen beforehand with SelectColumn and SelectRow, where a negative number means every
 * column or row. The caller must therefore set the block before SetLocked, SetCellKind, the colour
 * setters and similar calls. Header cells can also be reached through offset numbers, which
 * HeaderCol and HeaderRow map back. Reading or writing the cell being edited goes to the editor's
 * text. Calls made while the widget is not a GridView do nothing or return a neutral value.
 */
#include "platform/ui/CSpreadSheet.h"

#include "platform/ui/Color.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/GridView.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <cmath>

namespace ui {

namespace {
// Column numbers from this value through 100 above it stand for header columns 0 to 100; as a row
// number it stands for header row 0.
constexpr int kHeaderBase = -1000;
// Row number for the second header line: its text is kept in SecondHeader, and joins on it start
// at header row 1.
constexpr int kSecondHeaderRow = -999;

// Each tab starts a new item: "" gives one empty item, "a\t" gives "a" and "". The shared list is
// handed to every cell of the block.
std::shared_ptr<const std::vector<std::string>> SplitItems(std::string_view tabSeparated) {
    auto items = std::make_shared<std::vector<std::string>>();
    std::size_t start = 0;
    while (start <= tabSeparated.size()) {
        const std::size_t tab = tabSeparated.find('\t', start);
        const std::size_t end = tab == std::string_view::npos ? tabSeparated.size() : tab;
        items->emplace_back(tabSeparated.substr(start, end - start));
        if (tab == std::string_view::npos)
            break;
        start = tab + 1;
    }
    return items;
}

// Position of the first item equal to the cell's text (duplicates resolve to the first); -1 when
// there is no list or no match.
int IndexOf(const GridCell& cell) {
    if (!cell.items)
        return -1;
    for (std::size_t i = 0; i < cell.items->size(); ++i) {
        if ((*cell.items)[i] == cell.text)
            return static_cast<int>(i);
    }
    return -1;
}
}  // namespace

bool CSpreadSheet::Accepts(const QWidget* widget) const {
    return dynamic_cast<const GridView*>(widget) != nullptr;
}

GridView* CSpreadSheet::View() const {
    return dynamic_cast<GridView*>(Widget());
}

// The grid's handlers hear SetFocus or KillFocus first. The base handling then runs only if the
// widget still exists and still belongs to this control.
void CSpreadSheet::FocusChanged(bool gained) {
    const QPointer<QWidget> widget(Widget());
    if (GridView* view = View()) {
        GridEventArgs args;
        view->Report(gained ? GridEvent::SetFocus : GridEvent::KillFocus, args);
    }
    // The handler may have closed the screen.
    if (!widget.isNull() && Window::FromWidget(widget.data()) == this)
        Control::FocusChanged(gained);
}

GridModel* CSpreadSheet::Model() const {
    GridView* view = View();
    return view == nullptr ? nullptr : view->Model();
}

int CSpreadSheet::HeaderRow(int row) {
    return row == kHeaderBase ? 0 : row;
}
// For example, -1000 gives 0, -997 gives 3 and -900 gives 100; any other number passes through
// unchanged.
int CSpreadSheet::HeaderCol(int col) {
    return col <= kHeaderBase + 100 && col >= kHeaderBase ? col - kHeaderBase : col;
}

void CSpreadSheet::SetColumnCount(int cols) {
    if (GridModel* m = Model())
        m->SetCols(cols);
}
int CSpreadSheet::GetColumnCount() const {
    return Model() == nullptr ? 0 : Model()->Cols();
}

void CSpreadSheet::SetRowCount(int rows) {
    GridView* view = View();
    if (view == nullptr)
        return;
    // Any open edit is ended before the row count changes.
    view->EndEdit(false);
    view->Model()->SetRows(rows);
}
int CSpreadSheet::GetRowCount() const {
    return Model() == nullptr ? 0 : Model()->Rows();
}

void CSpreadSheet::SetHeaderRowCount(int rows) {
    if (GridView* view = View()) {
        view->Model()->SetHeaderRows(rows);
        // The header height is refitted so every header row shows.
        view->horizontalHeader()->setFixedHeight(view->horizontalHeader()->sizeHint().height());
    }
}

// These only record the block; nothing is highlighted.
void CSpreadSheet::SelectColumn(int col) {
    blockCol_ = col;
}
void CSpreadSheet::SelectRow(int row) {
    blockRow_ = row;
}

// Applies `apply` to the block: column blockCol_ (capped at Cols) or 1..Cols when it is negative,
// and likewise for rows. For whole columns the column's format cell is included. For example,
// blockCol_ 3, blockRow_ -1 and 5 rows gives ColumnFormat(3), then Cell(3,1) to Cell(3,5). A
// column beyond Cols makes the range empty. TouchAll runs once at the end instead of once per
// cell.
template <class Apply>
void CSpreadSheet::ForBlock(Apply apply) {
    GridModel* m = Model();
    if (m == nullptr)
        return;
    const int colFirst = blockCol_ < 0 ? 1 : blockCol_;
    const int colLast = blockCol_ < 0 ? m->Cols() : std::min(blockCol_, m->Cols());
    const int rowFirst = blockRow_ < 0 ? 1 : blockRow_;
    const int rowLast = blockRow_ < 0 ? m->Rows() : std::min(blockRow_, m->Rows());
    for (int c = colFirst; c <= colLast; ++c) {
        if (blockRow_ < 0)
            apply(m->ColumnFormat(c));
        for (int r = rowFirst; r <= rowLast; ++r)
            apply(m->Cell(c, r));
    }
    m->TouchAll();
}

void CSpreadSheet::SetLocked(bool locked) {
    ForBlock([locked](GridCell& c) { c.locked = locked; });
}

void CSpreadSheet::SetColumnHidden(bool hidden) {
    GridView* view = View();
    if (view == nullptr)
        return;
    // Column 0 shows or hides the vertical header; data column c is view column c-1.
    if (blockCol_ == 0) {
        view->verticalHeader()->setVisible(!hidden);
        return;
    }
    const int first = blockCol_ < 0 ? 1 : blockCol_;
    const int last = blockCol_ < 0 ? GetColumnCount() : blockCol_;
    for (int c = first; c <= last; ++c)
        view->setColumnHidden(c - 1, hidden);
}

void CSpreadSheet::SetRowHidden(bool hidden) {
    GridView* view = View();
    if (view == nullptr)
        return;
    if (blockRow_ == 0) {
        view->horizontalHeader()->setVisible(!hidden);
        return;
    }
    const int first = blockRow_ < 0 ? 1 : blockRow_;
    const int last = blockRow_ < 0 ? GetRowCount() : blockRow_;
    for (int r = first; r <= last; ++r) {
        view->setRowHidden(r - 1, hidden);
        // The flag is also kept in RowLook so that Sort can reapply it after rows move.
        view->Model()->RowLook(r).hidden = hidden;
    }
}

void CSpreadSheet::SetCellKind(CellKind kind) {
    ForBlock([kind](GridCell& c) {
        c.kind = kind;
        // Check box cells hold only "1" or "0"; any other text becomes "0".
        if (kind == CellKind::CheckBox && c.text != "1")
            c.text = "0";
    });
}

void CSpreadSheet::SetCheckCaption(std::string_view caption) {
    ForBlock([caption](GridCell& c) { c.caption = std::string(caption); });
}

void CSpreadSheet::SetListItems(std::string_view tabSeparated) {
    const auto items = SplitItems(tabSeparated);
    ForBlock([&items](GridCell& c) { c.items = items; });
}

void CSpreadSheet::SetListEditable(bool editable) {
    ForBlock([editable](GridCell& c) { c.listEditable = editable; });
}

void CSpreadSheet::SetMaxTextLength(int bytes) {
    ForBlock([bytes](GridCell& c) {
        // Clamped to the int16_t range: 40000 gives 32767 and -5 gives 0.
        c.maxLength = static_cast<std::int16_t>(std::clamp(bytes, 0, 32767));
    });
}

void CSpreadSheet::SetCharClass(int charClass) {
    // Only the low 8 bits are kept, so 257 is stored as 1.
    ForBlock([charClass](GridCell& c) { c.charClass = static_cast<std::uint8_t>(charClass); });
}

// Cells outside the model are skipped by Valid. Each cell takes the item at `index` from its own
// list, and an index out of range or a missing list clears the text. Writing through SetText
// applies the check box rule and updates an open editor.
void CSpreadSheet::SetListIndex(int index) {
    GridModel* m = Model();
    if (m == nullptr)
        return;
    const int colFirst = blockCol_ < 0 ? 1 : blockCol_;
    const int colLast = blockCol_ < 0 ? m->Cols() : blockCol_;
    const int rowFirst = blockRow_ < 0 ? 1 : blockRow_;
    const int rowLast = blockRow_ < 0 ? m->Rows() : blockRow_;
    for (int c = colFirst; c <= colLast; ++c) {
        for (int r = rowFirst; r <= rowLast; ++r) {
            if (!m->Valid(c, r))
                continue;
            const GridCell& cell = m->Cell(c, r);
            const bool inRange = cell.items && index >= 0 && index < static_cast<int>(cell.items->size());
            SetText(c, r, inRange ? (*cell.items)[static_cast<std::size_t>(index)] : std::string());
        }
    }
}

int CSpreadSheet::GetListIndex() const {
    const GridModel* m = Model();
    if (m == nullptr || !m->Valid(blockCol_, blockRow_))
        return -1;
    // A copy is used so the model stays untouched; its text is the current text, the editor's
    // while the cell is edited.
    GridCell probe = m->Cell(blockCol_, blockRow_);
    probe.text = GetCellText(blockCol_, blockRow_);
    return IndexOf(probe);
}

std::string CSpreadSheet::GetCurrentText() const {
    return GetCellText(blockCol_, blockRow_);
}

void CSpreadSheet::SetCurrentText(std::string_view text) {
    GridModel* m = Model();
    if (m == nullptr)
        return;
    // With a negative row in the block, the text goes to every data row of column blockCol_.
    if (blockRow_ < 0) {
        SetCellText(blockCol_, -1, text);
        return;
    }
    SetCellText(blockCol_, blockRow_, text);
}

void CSpreadSheet::SetText(int col, int row, std::string text) {
    GridView* view = View();
    if (view == nullptr)
        return;
    GridModel* m = view->Model();
    // The second header line is checked only against 0..Cols after the header mapping; cell (col,
    // 0) is then repainted.
    if (row == kSecondHeaderRow) {
        col = HeaderCol(col);
        if (col >= 0 && col <= m->Cols())
            m->SecondHeader(col) = std::move(text);
        m->Touch(col, 0);
        return;
    }
    row = HeaderRow(row);
    col = HeaderCol(col);
    if (!m->Valid(col, row))
        return;
    GridCell& cell = m->Cell(col, row);
    if (cell.kind == CellKind::CheckBox)
        text = text == "1" ? "1" : "0";
    // The cell being edited shows the new text at once (a typing filter rewrites the cell it is called for).
    if (view->Editing() && view->EditCol() == col && view->EditRow() == row) {
        view->SetEditorText(QString::fromStdString(text));
    }
    cell.text = std::move(text);
    m->Touch(col, row);
    // A header cell with vertical text may need a new header height once its text changes.
    if (row == 0 && col > 0 && m->VerticalHeader(col))
        view->horizontalHeader()->setFixedHeight(view->horizontalHeader()->sizeHint().height());
}

void CSpreadSheet::SetCellText(int col, int row, std::string_view text) {
    // Row -1 means every data row, 1 through GetRowCount.
    if (row == -1) {
        for (int r = 1; r <= GetRowCount(); ++r)
            SetText(col, r, std::string(text));
        return;
    }
    SetText(col, row, std::string(text));
}

// Returns false, leaving `text` unchanged, when there is no view or no such cell.
bool CSpreadSheet::GetCellText(int col, int row, std::string& text) const {
    const GridView* view = View();
    if (view == nullptr)
        return false;
    const GridModel* m = view->Model();
    if (row == kSecondHeaderRow) {
        col = HeaderCol(col);
        if (col < 0 || col > m->Cols())
            return false;
        text = const_cast<GridModel*>(m)->SecondHeader(col);
        return true;
    }
    row = HeaderRow(row);
    col = HeaderCol(col);
    if (!m->Valid(col, row))
        return false;
    // While the cell is edited its value is what stands in the editor.
    if (view->Editing() && view->EditCol() == col && view->EditRow() == row) {
        text = view->EditorText().toStdString();
        return true;
    }
    text = m->Cell(col, row).text;
    return true;
}

// Gives empty text when the cell cannot be read.
std::string CSpreadSheet::GetCellText(int col, int row) const {
    std::string text;
    GetCellText(col, row, text);
    return text;
}

bool CSpreadSheet::IsCellLocked(int col, int row) const {
    const GridModel* m = Model();
    return m != nullptr && m->Valid(col, row) && m->Cell(col, row).locked;
}

CellKind CSpreadSheet::GetCellKind(int col, int row) const {
    const GridModel* m = Model();
    return m != nullptr && m->Valid(col, row) ? m->Cell(col, row).kind : CellKind::Text;
}

// Rows up to 0 address the header. Header joins are appended to the model's Joins and drawn by the
// header; data joins become view spans, shifted to 0-based. For example, with 2 header rows a join
// at row -999 with rows 2 fails because 1 + 2 > 2.
bool CSpreadSheet::JoinCells(int col, int row, int cols, int rows) {
    GridView* view = View();
    if (view == nullptr || cols < 1 || rows < 1)
        return false;
    GridModel* m = view->Model();
    const bool header = row <= 0;
    if (header) {
        const int headerRow = row == kSecondHeaderRow ? 1 : 0;
        col = HeaderCol(col);
        if (col < 0 || col + cols - 1 > m->Cols() || headerRow + rows > m->HeaderRows())
            return false;
        m->Joins().push_back({col, headerRow, cols, rows});
        view->horizontalHeader()->viewport()->update();
        return true;
    }
    if (col < 1 || col + cols - 1 > m->Cols() || row + rows - 1 > m->Rows())
        return false;
    view->setSpan(row - 1, col - 1, rows, cols);
    return true;
}

// Looks only through the header joins; the first join starting at that cell gives its size,
// otherwise {1, 1}.
std::pair<int, int> CSpreadSheet::GetJoinSpan(int col, int headerRow) const {
    const GridModel* m = Model();
    if (m == nullptr)
        return {1, 1};
    col = HeaderCol(col);
    headerRow = headerRow == kSecondHeaderRow ? 1 : HeaderRow(headerRow);
    for (const GridJoin& j : m->Joins()) {
        if (j.col == col && j.row == headerRow)
            return {j.cols, j.rows};
    }
    return {1, 1};
}

// The whole source is read first, so overlapping source and destination areas copy correctly; the
// bounds are inclusive. Destination cells that do not exist are skipped by SetText.
void CSpreadSheet::CopyBlock(int col1, int row1, int col2, int row2, int destCol, int destRow) {
    std::vector<std::vector<std::string>> block;
    for (int r = row1; r <= row2; ++r) {
        auto& line = block.emplace_back();
        for (int c = col1; c <= col2; ++c)
            line.push_back(GetCellText(c, r));
    }
    for (int r = 0; r < static_cast<int>(block.size()); ++r) {
        for (int c = 0; c < static_cast<int>(block[static_cast<std::size_t>(r)].size()); ++c) {
            SetText(destCol + c, destRow + r,
                    block[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]);
        }
    }
}

void CSpreadSheet::Sort(int col, bool ascending, int firstRow, int lastRow) {
    GridView* view = View();
    if (view == nullptr)
        return;
    // The open edit is ended with `true` before the rows are reordered; a negative lastRow means
    // the last row.
    view->EndEdit(true);
    view->Model()->SortRows(col, firstRow, lastRow < 0 ? GetRowCount() : lastRow, ascending);
    // Rows are hidden by view index, so each row's stored hidden flag is reapplied after the sort.
    for (int r = 1; r <= GetRowCount(); ++r)
        view->setRowHidden(r - 1, view->Model()->RowLook(r).hidden);
}

void CSpreadSheet::SetColumnWidth(int col, double width) {
    GridView* view = View();
    if (view == nullptr)
        return;
    // Width is in characters. For example, 10 characters at an average width of 7 px gives 70 + 6
    // = 76 px. Column 0 sets the vertical header; a negative column sets every column.
    const int pixels = static_cast<int>(std::lround(width * view->fontMetrics().averageCharWidth())) + 6;
    if (col == 0) {
        view->verticalHeader()->setFixedWidth(pixels);
        return;
    }
    const int first = col < 0 ? 1 : col;
    const int last = col < 0 ? GetColumnCount() : col;
    for (int c = first; c <= last; ++c)
        view->setColumnWidth(c - 1, pixels);
}

// Only ever widens. The longest line of the heading, plus twice the header margin plus 2, sets the
// minimum: an 80 px line with a 3 px margin needs 88 px.
void CSpreadSheet::SetColumnWidthForHeading(int col, double width) {
    SetColumnWidth(col, width);
    GridView* view = View();
    if (view == nullptr || col < 1 || col > GetColumnCount())
        return;
    const QHeaderView* header = view->horizontalHeader();
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const QFontMetrics metrics(header->font());
    int needed = 0;
    for (const QString& line : QString::fromStdString(GetCellText(col, 0)).split(QLatin1Char('\n')))
        needed = std::max(needed, metrics.horizontalAdvance(line));
    needed += 2 * margin + 2;
    if (needed > view->columnWidth(col - 1))
        view->setColumnWidth(col - 1, needed);
}

int CSpreadSheet::GetColumnWidthPixels(int col) const {
    const GridView* view = View();
    if (view == nullptr)
        return 0;
    return col == 0 ? view->verticalHeader()->width() : view->columnWidth(col - 1);
}

void CSpreadSheet::SetRowHeight(int row, double height) {
    GridView* view = View();
    if (view == nullptr)
        return;
    // Points to pixels at 96 per inch: 12 pt gives 16 px. A negative row sets the default height,
    // and row 0 sets the whole header to that height times the header row count.
    const int pixels = static_cast<int>(std::lround(height * 96.0 / 72.0));
    if (row < 0) {
        view->verticalHeader()->setDefaultSectionSize(pixels);
        return;
    }
    if (row == 0) {
        view->horizontalHeader()->setFixedHeight(pixels * view->Model()->HeaderRows());
        return;
    }
    view->setRowHeight(row - 1, pixels);
}

bool CSpreadSheet::GetEditing() const {
    return View() != nullptr && View()->Editing();
}

void CSpreadSheet::SetEditing(bool editing) {
    GridView* view = View();
    if (view == nullptr)
        return;
    if (editing) {
        view->BeginEdit();
    } else {
        view->EndEdit(true);
    }
}

void CSpreadSheet::SetActiveCell(int col, int row) {
    if (GridView* view = View())
        view->MoveActive(col, row);
}

int CSpreadSheet::GetActiveRow() const {
    return View() == nullptr ? 0 : View()->ActiveRow();
}
int CSpreadSheet::GetActiveColumn() const {
    return View() == nullptr ? 0 : View()->ActiveCol();
}

void CSpreadSheet::SetTopRow(int row) {
    GridView* view = View();
    if (view == nullptr || row < 1 || row > GetRowCount())
        return;
    // The view's quietScroll flag is raised only for this scroll. Laying out first makes scrollTo
    // use current row positions.
    view->quietScroll = true;
    view->LayoutNow();
    view->scrollTo(view->Model()->index(row - 1, 0), QAbstractItemView::PositionAtTop);
    view->quietScroll = false;
}

int CSpreadSheet::GetTopRow() const {
    const GridView* view = View();
    // rowAt gives -1 when no row is shown, so that case returns 0.
    return view == nullptr ? 0 : view->rowAt(0) + 1;
}

void CSpreadSheet::SetSelectMode(SelectMode mode) {
    GridView* view = View();
    if (view == nullptr)
        return;
    // MultiRow allows extended row selection, SingleCell selects one cell, and any other mode
    // selects one row.
    view->setSelectionMode(mode == SelectMode::MultiRow ? QAbstractItemView::ExtendedSelection
                                                        : QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(mode == SelectMode::SingleCell ? QAbstractItemView::SelectItems
                                                              : QAbstractItemView::SelectRows);
}

std::vector<CSpreadSheet::Block> CSpreadSheet::SelectionBlocks() const {
    std::vector<Block> blocks;
    const GridView* view = View();
    if (view == nullptr)
        return blocks;
    const QItemSelection selection = view->selectionModel()->selection();
    // In cell mode, each Qt selection range becomes one block of 1-based left, top, right and
    // bottom.
    if (view->selectionBehavior() != QAbstractItemView::SelectRows) {
        for (const QItemSelectionRange& r : selection)
            blocks.push_back({r.left() + 1, r.top() + 1, r.right() + 1, r.bottom() + 1});
        return blocks;
    }
    // Whole rows are selected: each highlighted row is a block of its own, so that a range taken with the
    // shift key counts and prints every row in it, as rows picked one by one with the control key do.
    std::vector<bool> listed(static_cast<std::size_t>(view->Model()->Rows()) + 1, false);
    for (const QItemSelectionRange& r : selection) {
        for (int row = r.top() + 1; row <= r.bottom() + 1; ++row) {
            if (listed[static_cast<std::size_t>(row)])
                continue;
            listed[static_cast<std::size_t>(row)] = true;
            blocks.push_back({r.left() + 1, row, r.right() + 1, row});
        }
    }
    return blocks;
}

int CSpreadSheet::GetSelectionCount() const {
    return static_cast<int>(SelectionBlocks().size());
}

CSpreadSheet::Block CSpreadSheet::GetSelection(int index) const {
    const std::vector<Block> blocks = SelectionBlocks();
    // An index out of range gives a default Block.
    if (index < 0 || index >= static_cast<int>(blocks.size()))
        return {};
    return blocks[static_cast<std::size_t>(index)];
}

void CSpreadSheet::SelectRows(int firstRow, int lastRow, bool add) {
    GridView* view = View();
    if (view == nullptr || GetColumnCount() == 0)
        return;
    // 1-based inclusive rows across every column; `add` keeps the existing selection.
    const QItemSelection rows(view->Model()->index(firstRow - 1, 0),
                              view->Model()->index(lastRow - 1, GetColumnCount() - 1));
    view->selectionModel()->select(rows,
                                   add ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect);
}

void CSpreadSheet::SetSelectionColors(std::uint32_t backBgr, std::uint32_t foreBgr) {
    GridView* view = View();
    if (view == nullptr)
        return;
    QPalette p = view->palette();
    // Both groups are set so the highlight looks the same after the grid loses focus.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Highlight, ColorFromBgr(backBgr));
        p.setColor(group, QPalette::HighlightedText, ColorFromBgr(foreBgr));
    }
    view->setPalette(p);
}

void CSpreadSheet::SetRowColors(int row, std::int64_t backBgr, std::int64_t foreBgr) {
    GridView* view = View();
    // Row 0 is accepted, so the header row can be coloured too.
    if (view == nullptr || row < 0 || row > GetRowCount())
        return;
    GridModel* m = view->Model();
    m->RowLook(row).back = backBgr;
    m->RowLook(row).fore = foreBgr;
    // Every column of the row is repainted, then the headers.
    for (int c = 1; c <= m->Cols(); ++c)
        m->Touch(c, row);
    view->RefreshHeaders();
}

void CSpreadSheet::SetBackColor(std::int64_t bgr) {
    ForBlock([bgr](GridCell& c) { c.back = bgr; });
    if (GridView* view = View())
        view->RefreshHeaders();
}

void CSpreadSheet::SetForeColor(std::int64_t bgr) {
    ForBlock([bgr](GridCell& c) { c.fore = bgr; });
    if (GridView* view = View())
        view->RefreshHeaders();
}

void CSpreadSheet::SetCellColors(int col, int row, std::int64_t backBgr, std::int64_t foreBgr) {
    GridView* view = View();
    if (view == nullptr || !view->Model()->Valid(col, row))
        return;
    GridCell& cell = view->Model()->Cell(col, row);
    cell.back = backBgr;
    cell.fore = foreBgr;
    view->Model()->Touch(col, row);
    view->RefreshHeaders();
}

void CSpreadSheet::SetHeaderColors(std::int64_t backBgr, std::int64_t foreBgr) {
    if (GridView* view = View()) {
        view->Model()->SetHeaderColors(backBgr, foreBgr);
        view->Model()->TouchAll();
        view->RefreshHeaders();
    }
}

void CSpreadSheet::SetLockedBackColor(std::int64_t bgr) {
    if (GridModel* m = Model()) {
        m->SetLockedBack(bgr);
        m->TouchAll();
    }
}

std::int64_t CSpreadSheet::GetBackColor(int col, int row) const {
    const GridModel* m = Model();
    // -1 when the model or the cell is missing.
    return m != nullptr && m->Valid(col, row) ? m->BackOf(col, row) : -1;
}

std::int64_t CSpreadSheet::GetForeColor(int col, int row) const {
    const GridModel* m = Model();
    return m != nullptr && m->Valid(col, row) ? m->ForeOf(col, row) : -1;
}

void CSpreadSheet::SetFontName(std::string_view face) {
    GridView* view = View();
    if (view == nullptr)
        return;
    // "@" before a face on header cells: their text runs top to bottom.
    if (blockRow_ == 0 && blockCol_ != 0) {
        const bool vertical = face.starts_with('@');
        const int first = blockCol_ < 0 ? 1 : blockCol_;
        const int last = blockCol_ < 0 ? GetColumnCount() : std::min(blockCol_, GetColumnCount());
        for (int c = first; c <= last; ++c)
            view->Model()->SetVerticalHeader(c, vertical);
        view->horizontalHeader()->setFixedHeight(view->horizontalHeader()->sizeHint().height());
        view->horizontalHeader()->viewport()->update();
        return;
    }
    QFont font = view->font();
    FontDesc desc;
    desc.face = std::string(face);
    // Otherwise the family MakeFont resolves for the face is applied to the whole grid, and its
    // size is kept.
    font.setFamily(MakeFont(desc).family());
    view->setFont(font);
}

void CSpreadSheet::SetFontSize(double points) {
    if (GridView* view = View()) {
        QFont font = view->font();
        // Pixel size at 96 per inch: 9 pt gives 12 px.
        font.setPixelSize(static_cast<int>(std::lround(points * 96.0 / 72.0)));
        view->setFont(font);
    }
}

// Each event keeps one handler, and a later call replaces it. A call made while there is no view
// is lost.
void CSpreadSheet::OnCellChanged(std::function<void(int, int)> handler) {
    if (GridView* v = View())
        v->events.cellChanged = std::move(handler);
}
void CSpreadSheet::OnEditTextChanged(std::function<void(int, int)> handler) {
    if (GridView* v = View())
        v->events.editTextChanged = std::move(handler);
}
void CSpreadSheet::OnLeavingCell(std::function<void(int, int, int, int, bool&)> handler) {
    if (GridView* v = View())
        v->events.leavingCell = std::move(handler);
}
void CSpreadSheet::OnRowChanged(std::function<void(int, int, bool&)> handler) {
    if (GridView* v = View())
        v->events.rowChanged = std::move(handler);
}
void CSpreadSheet::OnButtonClicked(std::function<void(int, int, bool)> handler) {
    if (GridView* v = View())
        v->events.buttonClicked = std::move(handler);
}
void CSpreadSheet::OnDoubleClick(std::function<void(int, int)> handler) {
    if (GridView* v = View())
        v->events.doubleClicked = std::move(handler);
}
void CSpreadSheet::OnRightClick(std::function<void(int, int, int, int)> handler) {
    if (GridView* v = View())
        v->events.rightClicked = std::move(handler);
}
void CSpreadSheet::OnMouseUp(std::function<void(int, int, int, int)> handler) {
    if (GridView* v = View())
        v->events.mouseUp = std::move(handler);
}
void CSpreadSheet::OnTopLeftChanged(std::function<void(int, int)> handler) {
    if (GridView* v = View())
        v->events.topLeftChanged = std::move(handler);
}

}  // namespace ui
