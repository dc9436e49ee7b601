// The grid as the list screens and editor pages use it: text while a cell is edited, a typing filter that
// rewrites its own cell, locked cells, check-box and list cells, joined header cells, leaving a cell or row
// refused, selection blocks in the operator's order, sorting, and a full 1000 x 70 fill without events.
#include "platform/ui/CSpreadSheet.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/GridView.h"
#include "platform/ui/ScreenTest.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <algorithm>
#include <filesystem>

namespace {

using namespace ui;

// Each test works on a single grid, control 1129, attached to a visible modeless dialog. It has 4
// columns and 5 rows, counted from 1. The change callback appends "changed c,r" to events_, and
// the tests compare events_ to tell which actions notify and which do not.
class GridTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::TestApp();
        DialogTemplate t;
        t.cx = 400;
        t.cy = 200;
        t.style = dialog_style::Visible;
        t.controls = {{1129, ControlKind::Grid, "", 5, 5, 390, 190, 0}};
        dlg_ = std::make_unique<Dialog>(t);
        ASSERT_TRUE(dlg_->Create());
        ASSERT_TRUE(grid_.Attach(*dlg_, 1129));
        grid_.SetColumnCount(4);
        grid_.SetRowCount(5);
        grid_.OnCellChanged([this](int c, int r) { events_.push_back("changed " + Cell(c, r)); });
        grid_.SetFocus();
    }
    static std::string Cell(int c, int r) { return std::to_string(c) + "," + std::to_string(r); }
    // The cell is made active before the focus is set, so the typed keys start an edit in that
    // cell.
    void Type(int col, int row, std::string_view text) {
        grid_.SetActiveCell(col, row);
        grid_.SetFocus();
        test::TypeText(*dlg_, text);
    }
    std::unique_ptr<Dialog> dlg_;
    CSpreadSheet grid_;
    std::vector<std::string> events_;
};

TEST_F(GridTest, TextWhileEditingAndChangeOnlyWhenTheEditEnds) {
    grid_.SetCellText(1, 1, "old");
    // The first typed character starts an edit. No change event fires until the edit ends.
    Type(1, 1, "0312");
    EXPECT_TRUE(grid_.GetEditing());
    EXPECT_EQ(grid_.GetCellText(1, 1), "0312") << "the editor's text while the edit runs";
    EXPECT_TRUE(events_.empty());
    // Ending the edit from the program still commits it, and that fires exactly one change event.
    grid_.SetEditing(false);
    EXPECT_FALSE(grid_.GetEditing());
    EXPECT_EQ(grid_.GetCellText(1, 1), "0312");
    EXPECT_EQ(events_, (std::vector<std::string>{"changed 1,1"}));
}

TEST_F(GridTest, EnterAndEscapeInsideTheGridStayWithTheGrid) {
    Type(1, 1, "12");
    // The Escape is expected to leave the cell at its text from before the edit, which was empty.
    test::PressKey(*dlg_, Key::Escape);  // drops the edit, does not close the dialog
    EXPECT_FALSE(grid_.GetEditing());
    EXPECT_EQ(grid_.GetCellText(1, 1), "");
    Type(1, 1, "34");
    test::PressKey(*dlg_, Key::Enter);  // ends the edit, does not press OK
    // The test waits in the event loop for the edit to end instead of checking at once.
    EXPECT_TRUE(test::RunUntil([&] { return !grid_.GetEditing(); }));
    EXPECT_EQ(grid_.GetCellText(1, 1), "34");
    EXPECT_TRUE(dlg_->IsWindowVisible());
    EXPECT_EQ(events_, (std::vector<std::string>{"changed 1,1"}));
}

TEST_F(GridTest, TypingFilterRewritesItsOwnCellFromTheEditHandler) {
    int calls = 0;
    // The handler reads the cell's current editor text and cuts it at the first character outside
    // the allowed set. For "03-12x", the "x" at index 5 is cut, which leaves "03-12".
    grid_.OnEditTextChanged([&](int c, int r) {
        ++calls;
        std::string text = grid_.GetCellText(c, r);
        const auto bad = text.find_first_not_of("01234567890#*-()P");
        if (bad != std::string::npos)
            grid_.SetCellText(c, r, text.substr(0, bad));
    });
    grid_.SetMaxTextLength(24);
    Type(1, 2, "03-12x");
    EXPECT_EQ(grid_.GetCellText(1, 2), "03-12");
    // There are six typed characters and six calls. The SetCellText made from inside the handler
    // does not call it again.
    EXPECT_EQ(calls, 6) << "one call per typed character, none for the program's rewrite";
}

TEST_F(GridTest, LockedCellsRefuseEditsAndProgramFillsFireNothing) {
    // Column 2 together with row -1 selects the whole column, and SetLocked applies to that
    // selection.
    grid_.SelectColumn(2);
    grid_.SelectRow(-1);
    grid_.SetLocked(true);
    // The new rows 6 to 8 take the column's lock, so (2,8) is locked too.
    grid_.SetRowCount(8);  // rows added later take the column's lock
    for (int r = 1; r <= 8; ++r)
        grid_.SetCellText(2, r, "名称" + std::to_string(r));
    EXPECT_TRUE(grid_.IsCellLocked(2, 8));
    // Typing into a locked cell starts no edit and leaves the text as it was.
    Type(2, 8, "x");
    EXPECT_FALSE(grid_.GetEditing());
    EXPECT_EQ(grid_.GetCellText(2, 8), "名称8");
    EXPECT_TRUE(events_.empty());
}

TEST_F(GridTest, CheckBoxAndListCells) {
    std::vector<std::string> clicks;
    grid_.OnButtonClicked(
        [&](int c, int r, bool down) { clicks.push_back(Cell(c, r) + (down ? " on" : " off")); });
    grid_.SelectColumn(3);
    // The whole of column 3 becomes check boxes. SelectRow(1) then narrows the selection to cell
    // (3,1), which is the only cell given a caption.
    grid_.SelectRow(-1);
    grid_.SetCellKind(CellKind::CheckBox);
    grid_.SelectRow(1);
    grid_.SetCheckCaption("12-345678");
    // A check cell reads "0" or "1".
    EXPECT_EQ(grid_.GetCellText(3, 1), "0");
    grid_.SetCellText(3, 2, "1");
    EXPECT_EQ(grid_.GetCellText(3, 2), "1");
    grid_.SetActiveCell(3, 1);
    // Space on the active check cell turns it on. That reports one click with down == true and one
    // change event. The "1" set by the program on row 2 reported neither.
    test::PressKey(*dlg_, Key::Space);
    EXPECT_EQ(grid_.GetCellText(3, 1), "1");
    EXPECT_EQ(clicks, (std::vector<std::string>{"3,1 on"}));
    EXPECT_EQ(events_, (std::vector<std::string>{"changed 3,1"}));

    grid_.SelectColumn(4);
    grid_.SelectRow(-1);
    grid_.SetCellKind(CellKind::List);
    // The items are separated by tabs. Index 0 is set on the whole column, and then index 1 on row
    // 2 only, so row 3 keeps the first item.
    grid_.SetListItems("応答終了\t全通報");
    grid_.SetListEditable(false);
    grid_.SetListIndex(0);
    grid_.SelectRow(2);
    grid_.SetListIndex(1);
    EXPECT_EQ(grid_.GetCellText(4, 2), "全通報");
    EXPECT_EQ(grid_.GetCellText(4, 3), "応答終了");
    // Setting an item's text selects that item, so row 3 then reads index 1.
    grid_.SetCellText(4, 3, "全通報");
    grid_.SelectRow(3);
    EXPECT_EQ(grid_.GetListIndex(), 1);
    grid_.SelectRow(4);
    grid_.SetListIndex(5);
    EXPECT_EQ(grid_.GetListIndex(), -1) << "an index outside the items empties the cell";
    // The operator picks from the list.
    events_.clear();
    grid_.SetActiveCell(4, 1);
    // Opening the edit on a list cell gives a QComboBox editor. It is not editable because of
    // SetListEditable(false).
    grid_.SetEditing(true);
    auto* combo = qobject_cast<QComboBox*>(grid_.View()->Editor());
    ASSERT_NE(combo, nullptr);
    EXPECT_FALSE(combo->isEditable());
    combo->setCurrentIndex(1);
    // The test emits activated itself, as a pick by the operator would. That writes the item's
    // text and fires one change event.
    emit combo->activated(1);
    EXPECT_EQ(grid_.GetCellText(4, 1), "全通報");
    EXPECT_EQ(events_, (std::vector<std::string>{"changed 4,1"}));
}

TEST_F(GridTest, JoinedHeaderCellsOverTwoHeaderRows) {
    grid_.SetColumnCount(8);
    grid_.SetHeaderRowCount(2);
    const std::vector<std::string> top = {"特定データ（回線）", "連絡先", "", "", "", "",
                                          "特定データ出力先",   ""};
    const std::vector<std::string> bottom = {"    ", "Ａ", "Ｂ", "Ｃ", "Ｅ", "終了方式", "装置ID", "ﾁｬﾝﾈﾙID"};
    for (int c = 1; c <= 8; ++c) {
        grid_.SetCellText(c, 0, top[static_cast<std::size_t>(c - 1)]);
        grid_.SetCellText(c, -999, bottom[static_cast<std::size_t>(c - 1)]);
    }
    // JoinCells takes a column, a row, a column span and a row span, as GetJoinSpan(2,0) == (5,1)
    // shows after JoinCells(2,0,5,1). The first join reads back at (1,0) as 1 × 2.
    EXPECT_TRUE(grid_.JoinCells(-999, -1000, 1, 2));
    EXPECT_TRUE(grid_.JoinCells(2, 0, 5, 1));
    EXPECT_TRUE(grid_.JoinCells(7, 0, 2, 1));
    // 7 + 3 - 1 = 9, which is past the 8 columns, so the join is refused. With a span of 2 it ends
    // on column 8 and is accepted.
    EXPECT_FALSE(grid_.JoinCells(7, 0, 3, 1)) << "past the last column";
    EXPECT_EQ(grid_.GetJoinSpan(1, 0), (std::pair<int, int>(1, 2)));
    EXPECT_EQ(grid_.GetJoinSpan(2, 0), (std::pair<int, int>(5, 1)));
    // Cell (3,0) lies inside the (2,0) join and reports a span of only 1 × 1.
    EXPECT_EQ(grid_.GetJoinSpan(3, 0), (std::pair<int, int>(1, 1)));
    EXPECT_EQ(grid_.GetCellText(6, -999), "終了方式");
    const auto png =
        std::filesystem::temp_directory_path() / ("quilmar-grid-" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(test::SaveScreenshot(*dlg_, png.string()));
    EXPECT_FALSE(QImage(QString::fromStdString(png.string())).isNull());
    std::filesystem::remove(png);
}

TEST_F(GridTest, AtFaceOnHeaderCellsWritesThemTopToBottom) {
    // The header height before the change is the yardstick, so both checks hold whatever the font
    // size is.
    const int before = grid_.View()->horizontalHeader()->height();
    grid_.SelectColumn(2);
    grid_.SelectRow(0);
    grid_.SetFontName("@ＭＳ ゴシック");
    grid_.SetCellText(2, 0, "火災発生");
    EXPECT_GE(grid_.View()->horizontalHeader()->height(), 3 * before) << "a line per character";
    grid_.SetFontName("ＭＳ ゴシック");
    EXPECT_LT(grid_.View()->horizontalHeader()->height(), 2 * before);
}

TEST_F(GridTest, LeavingCellAndRowChangeCanKeepTheGridWhereItIs) {
    bool refuse = true;
    std::vector<std::string> asked;
    // A leave is refused only while refuse is set and the current column is 1. A row change is
    // held back for as long as refuse is set.
    grid_.OnLeavingCell([&](int c, int r, int nc, int nr, bool& cancel) {
        asked.push_back("leave " + Cell(c, r) + ">" + Cell(nc, nr));
        cancel = refuse && c == 1;
    });
    grid_.OnRowChanged([&](int r, int nr, bool& keep) {
        asked.push_back("row " + std::to_string(r) + ">" + std::to_string(nr));
        keep = refuse;
    });
    grid_.SetActiveCell(1, 1);
    EXPECT_TRUE(asked.empty()) << "the program's move asks nothing";
    // From (1,1), Right asks "leave 1,1>2,1". The move is refused, so the column stays 1.
    test::PressKey(*dlg_, Key::Right);
    EXPECT_EQ(grid_.GetActiveColumn(), 1);
    grid_.SetActiveCell(2, 1);
    // Down from (2,1) passes the cell check, because the column is 2. It then asks about the row,
    // which is held back, so two entries are logged.
    test::PressKey(*dlg_, Key::Down);
    EXPECT_EQ(grid_.GetActiveRow(), 1) << "the row change was kept back";
    refuse = false;
    // With refuse cleared, the same two questions are asked again and the move goes through. That
    // makes five entries in all.
    test::PressKey(*dlg_, Key::Down);
    EXPECT_EQ(grid_.GetActiveRow(), 2);
    EXPECT_EQ(asked, (std::vector<std::string>{"leave 1,1>2,1", "leave 2,1>2,2", "row 1>2", "leave 2,1>2,2",
                                               "row 1>2"}));
}

TEST_F(GridTest, SelectionBlocksComeInTheOperatorsOrderAndSortMovesWholeRows) {
    grid_.SetSelectMode(CSpreadSheet::SelectMode::MultiRow);
    for (int r = 1; r <= 5; ++r) {
        // Column 1 holds 'f' - r, so rows 1 to 5 read e, d, c, b, a. Column 2 holds the row
        // number, which lets a sort be traced.
        grid_.SetCellText(1, r, std::string(1, static_cast<char>('f' - r)));
        grid_.SetCellText(2, r, std::to_string(r));
    }
    // A false third argument starts a new selection and true adds to it. The blocks come back in
    // the order they were selected, 4, 1, 3, not sorted.
    grid_.SelectRows(4, 4, false);
    grid_.SelectRows(1, 1, true);
    grid_.SelectRows(3, 3, true);
    ASSERT_EQ(grid_.GetSelectionCount(), 3);
    EXPECT_EQ(grid_.GetSelection(0).row1, 4);
    EXPECT_EQ(grid_.GetSelection(1).row1, 1);
    EXPECT_EQ(grid_.GetSelection(2).row1, 3);
    // A range of whole rows is one block per row, each row once.
    grid_.SelectRows(3, 4, false);
    grid_.SelectRows(1, 1, true);
    // Row 4 lies in both 3..4 and 4..5 but is reported only once. There is one block per row.
    grid_.SelectRows(4, 5, true);
    std::vector<int> rows;
    for (int i = 0; i < grid_.GetSelectionCount(); ++i) {
        EXPECT_EQ(grid_.GetSelection(i).row1, grid_.GetSelection(i).row2);
        rows.push_back(grid_.GetSelection(i).row1);
    }
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<int>{1, 3, 4, 5}));
    // Column 1 ascending puts "a", from row 5, first. Its column 2 value "5" moves with it, and
    // old row 1 ("e", "1") ends up last.
    grid_.Sort(1);
    EXPECT_EQ(grid_.GetCellText(1, 1), "a");
    EXPECT_EQ(grid_.GetCellText(2, 1), "5") << "the row moves whole";
    EXPECT_EQ(grid_.GetCellText(2, 5), "1");
}

TEST_F(GridTest, FullFillOf1000RowsBy70ColumnsFiresNothingAndReadsBack) {
    grid_.SetColumnCount(70);
    grid_.SetRowCount(1000);
    for (int r = 1; r <= 1000; ++r) {
        for (int c = 1; c <= 70; ++c)
            grid_.SetCellText(c, r, std::to_string(r * 100 + c));
    }
    EXPECT_EQ(grid_.GetRowCount(), 1000);
    EXPECT_EQ(grid_.GetCellText(70, 1000), "100070");
    EXPECT_EQ(grid_.GetCellText(1, 1), "101");
    std::string out;
    // This overload returns false for column 71 or row 1001, one past each end.
    EXPECT_FALSE(grid_.GetCellText(71, 1, out));
    EXPECT_FALSE(grid_.GetCellText(1, 1001, out));
    EXPECT_TRUE(events_.empty());
    grid_.SetTopRow(500);
    EXPECT_EQ(grid_.GetTopRow(), 500);
}

TEST_F(GridTest, CellRowLockedAndHeaderColoursResolveInOrder) {
    // 0xDC is 220, so kGrey is the QColor(220, 220, 220) that the test checks on screen below.
    constexpr std::int64_t kGrey = 0xDCDCDC;
    constexpr std::int64_t kBlue = 0xC56A31;  // Windows colour value: RGB(49, 106, 197)
    constexpr std::int64_t kWhite = 0xFFFFFF;
    constexpr std::int64_t kRed = 0x0000FF;
    grid_.SetLockedBackColor(kGrey);
    grid_.SetHeaderColors(kBlue, kWhite);
    grid_.SelectColumn(2);
    grid_.SelectRow(-1);
    grid_.SetLocked(true);
    grid_.SelectColumn(3);
    grid_.SelectRow(-1);
    grid_.SetForeColor(kRed);
    // A colour of -1 means the row sets no colour of its own, which is also what GetBackColor and
    // GetForeColor return when nothing applies.
    grid_.SetRowColors(4, kWhite, -1);
    grid_.SetCellColors(2, 5, 0x00FF00, -1);
    grid_.SetCellColors(0, 3, kRed, -1);
    grid_.SetRowCount(7);  // row 7 is added after the colours were given
    struct Case {
        const char* what;
        int col, row;
        std::int64_t back, fore;
    };
    // The cases follow a resolution order. A cell colour beats a row colour, and a row colour
    // beats the locked colour. Locks and column colours also reach row 7, added later. Row 0 and
    // column 0 are headers, and they take the header colours unless a cell sets its own.
    const std::vector<Case> cases = {
        {"plain cell", 1, 1, -1, -1},
        {"locked cell", 2, 1, kGrey, -1},
        {"locked cell of a row added later", 2, 7, kGrey, -1},
        {"column colour, also on a row added later", 3, 7, -1, kRed},
        {"row colour before the lock", 2, 4, kWhite, -1},
        {"cell colour before row and lock", 2, 5, 0x00FF00, -1},
        {"column header", 1, 0, kBlue, kWhite},
        {"row header", 0, 1, kBlue, kWhite},
        {"row header with a colour of its own", 0, 3, kRed, kWhite},
        {"corner", 0, 0, kBlue, kWhite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(grid_.GetBackColor(c.col, c.row), c.back);
        EXPECT_EQ(grid_.GetForeColor(c.col, c.row), c.fore);
    }
    // Row 0: the column headers only.
    grid_.SetRowColors(0, kRed, -1);
    EXPECT_EQ(grid_.GetBackColor(4, 0), kRed);
    EXPECT_EQ(grid_.GetBackColor(0, 1), kBlue);

    // As drawn: a locked cell grey, a header cell bluish.
    GridView* view = grid_.View();
    view->LayoutNow();
    const QImage cells = view->viewport()->grab().toImage();
    // Model index (0,1) is checked as the locked grid cell (2,1), and index (0,0) as the plain
    // cell (1,1).
    const QRect locked = view->visualRect(view->Model()->index(0, 1));
    EXPECT_EQ(cells.pixelColor(locked.left() + 3, locked.top() + 3), QColor(220, 220, 220));
    const QRect plain = view->visualRect(view->Model()->index(0, 0));
    EXPECT_EQ(cells.pixelColor(plain.left() + 3, plain.top() + 3), QColor(Qt::white));
    const QImage rowHeaders = view->verticalHeader()->grab().toImage();
    // The pixel is sampled in the middle of the header strip, 3 pixels down. A blue channel more
    // than 60 above the red one counts as the header blue.
    const QColor header = rowHeaders.pixelColor(rowHeaders.width() / 2, 3);
    EXPECT_GT(header.blue(), header.red() + 60) << "row header drawn in the header blue";
}

}  // namespace
