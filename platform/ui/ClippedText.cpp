/*
 * Checks a window's visible controls for text that does not fit or is covered. FindClippedText
 * walks every child widget of the window's root. It measures the own text of labels, buttons,
 * group boxes and non-editable combo boxes against the room their rectangle leaves, and it reports
 * siblings that lie over that text. Each grid view is handed to FindClippedCells, which measures
 * header cells and data cells against their columns. Every finding is a ClippedText of control id,
 * shown text and problem, and Describe turns the list into one line per finding.
 */
#include "platform/ui/ScreenTest.h"

#include "platform/ui/Control.h"
#include "platform/ui/GridView.h"
#include "platform/ui/Window.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QTabWidget>

namespace ui::test {

namespace {

// The dialog id of the Control wrapping the widget, or 0 when no Control wraps it, so such
// findings are reported under id 0.
int IdOf(const QWidget* widget) {
    const auto* control = dynamic_cast<const Control*>(Window::FromWidget(widget));
    return control != nullptr ? control->GetDlgCtrlID() : 0;
}

// The text a widget shows of its own, or empty (a picture, an input field, a list).
QString ShownText(const QWidget* w) {
    if (const auto* label = qobject_cast<const QLabel*>(w))
        return label->pixmap().isNull() ? label->text() : QString();
    if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        return button->text();
    if (const auto* group = qobject_cast<const QGroupBox*>(w))
        return group->title();
    if (const auto* combo = qobject_cast<const QComboBox*>(w); combo != nullptr && !combo->isEditable())
        return combo->currentText();
    return {};
}

// horizontalAdvance measures a single line, so multi-line text is split and the widest part
// counts; "ab\nabcd" needs the width of "abcd".
int WidestLine(const QFontMetrics& fm, const QString& text) {
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

// What is wrong with the widget's own text in its own rectangle, or empty.
std::string TextProblem(const QWidget* w, const QString& text) {
    // Labels lose their contents margin plus margin() and indent() on every side; a negative
    // indent counts as 0.
    const QFontMetrics fm(w->font());
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        QRect room = label->contentsRect();
        const int margin = label->margin() + std::max(label->indent(), 0);
        room.adjust(margin, margin, -margin, -margin);
        // Word-wrapped text is laid out in a rectangle of the room's width and a very large
        // height, so the returned height is what the wrapped text takes; only that height can
        // overflow.
        if (label->wordWrap()) {
            const QRect needed =
                fm.boundingRect(QRect(0, 0, room.width(), 100000),
                                static_cast<int>(Qt::TextWordWrap | label->alignment()), text);
            if (needed.height() > room.height())
                return "wraps to " + std::to_string(needed.height()) + " px in a field " +
                       std::to_string(room.height()) + " px high";
            return {};
        }
        // Unwrapped label text is checked for width first, then its line count times the line
        // height, with 2 px of slack over the room's height.
        if (WidestLine(fm, text) > room.width())
            return "needs " + std::to_string(WidestLine(fm, text)) + " px in a field " +
                   std::to_string(room.width()) + " px wide";
        const auto lines = static_cast<int>(text.count(QLatin1Char('\n'))) + 1;
        if (lines * fm.height() > room.height() + 2)
            return std::to_string(lines) + " lines in a field " + std::to_string(room.height()) + " px high";
        return {};
    }
    // A combo box's text is measured against the edit field the style lays out, not the whole
    // widget width.
    if (const auto* combo = qobject_cast<const QComboBox*>(w)) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.currentText = text;
        const QRect field =
            combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        if (const int need = WidestLine(fm, text); need > field.width())
            return "needs " + std::to_string(need) + " px of " + std::to_string(field.width()) + " px";
        return {};
    }
    // Other widgets start from their full width; '&' is removed because Qt draws it as a mnemonic
    // underline, not as a character.
    int room = w->width();
    QString shown = text;
    shown.remove(QLatin1Char('&'));
    if (qobject_cast<const QPushButton*>(w) != nullptr) {
        room -= 2 * w->style()->pixelMetric(QStyle::PM_ButtonMargin) / 2 + 4;
    } else if (qobject_cast<const QCheckBox*>(w) != nullptr ||
               qobject_cast<const QRadioButton*>(w) != nullptr) {
        const bool check = qobject_cast<const QCheckBox*>(w) != nullptr;
        // Check boxes and radio buttons lose the indicator's width and the spacing between
        // indicator and label.
        room -=
            w->style()->pixelMetric(check ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth) +
            w->style()->pixelMetric(check ? QStyle::PM_CheckBoxLabelSpacing
                                          : QStyle::PM_RadioButtonLabelSpacing);
    } else if (qobject_cast<const QGroupBox*>(w) != nullptr) {
        room -= 16;
    }
    if (WidestLine(fm, shown) > room)
        return "needs " + std::to_string(WidestLine(fm, shown)) + " px of " + std::to_string(room) + " px";
    return {};
}

// Counts as shown only if visible relative to the root and larger than 1 px in both directions, so
// collapsed placeholders are skipped.
bool Shown(const QWidget* w, const QWidget* root) {
    return w->isVisibleTo(root) && w->width() > 1 && w->height() > 1;
}

// The cell layout of the grid's delegate: the drawing options of a cell as the view paints it.
class CellLayout : public QStyledItemDelegate {
  public:
    // Subclassing gives access to the protected initStyleOption, which fills in the cell's text
    // and options exactly as the delegate does for painting.
    explicit CellLayout(const GridView* view) : view_(view) {}
    // The pixels left for the text of data cell (col, row) and the pixels its text needs.
    std::pair<int, int> RoomAndNeed(int col, int row) const {
        QStyleOptionViewItem option;
        option.initFrom(view_);
        option.widget = view_;
        option.font = view_->font();
        option.fontMetrics = view_->fontMetrics();
        const int grid = view_->showGrid() ? 1 : 0;
        // The view's indices start at 0, the grid's at 1; with grid lines shown, one pixel of each
        // cell goes to the line.
        option.rect = QRect(0, 0, view_->columnWidth(col - 1) - grid, view_->rowHeight(row - 1) - grid);
        initStyleOption(&option, view_->Model()->index(row - 1, col - 1));
        const QStyle* style = view_->style();
        // The style insets the text by a margin on either side of the rectangle it lays the text out in.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view_) + 1;
        const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &option, view_);
        // Room is the style's text rectangle less the margin on both sides; need is the widest
        // line of the text initStyleOption put into the option.
        return {text.width() - 2 * margin, WidestLine(option.fontMetrics, option.text)};
    }

  private:
    const GridView* view_;
};

// Header cells and data cells whose text does not fit their column: the view cuts a cell's text short with
// "…", a header's at its edges.
void FindClippedCells(const GridView* view, int id, std::vector<ClippedText>& found) {
    const GridModel* model = view->Model();
    const auto where = [](int col, int row) {
        return "cell (" + std::to_string(col) + ", " + std::to_string(row) + ") ";
    };
    const QHeaderView* header = view->horizontalHeader();
    const QFontMetrics headerMetrics(header->font());
    const int headerMargin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    // Header rows are only checked while the horizontal header is visible; row 0 takes its text
    // from cell (col, 0) and row 1 from SecondHeader.
    for (int headerRow = 0; headerRow < model->HeaderRows() && header->isVisible(); ++headerRow) {
        for (int col = 1; col <= model->Cols(); ++col) {
            if (view->isColumnHidden(col - 1) || (headerRow == 0 && model->VerticalHeader(col)))
                continue;
            int room = view->columnWidth(col - 1);
            bool covered = false;
            // A cell inside a join other than its top-left is covered and skipped; the top-left
            // one gains the widths of the join's other columns, e.g. a join at column 2 spanning 3
            // columns measures against columns 2 to 4.
            for (const GridJoin& j : model->Joins()) {
                if (col < j.col || col >= j.col + j.cols || headerRow < j.row || headerRow >= j.row + j.rows)
                    continue;
                covered = col != j.col || headerRow != j.row;
                for (int c = j.col + 1; c < j.col + j.cols && c <= model->Cols(); ++c)
                    room += view->columnWidth(c - 1);
            }
            const QString text =
                QString::fromStdString(headerRow == 0 ? model->Cell(col, 0).text : model->SecondHeader(col));
            if (covered || text.trimmed().isEmpty())
                continue;
            // The header margin is taken off both sides only after a join has widened the room.
            room -= 2 * headerMargin;
            if (const int need = WidestLine(headerMetrics, text); need > room)
                found.push_back({id, text.toStdString(),
                                 "header " + where(col, headerRow) + "needs " + std::to_string(need) +
                                     " px of " + std::to_string(room) + " px"});
        }
    }
    const CellLayout layout(view);
    // The rightmost column that is neither hidden nor of zero width, or 0 when there is none.
    int lastShown = model->Cols();
    while (lastShown > 0 && (view->isColumnHidden(lastShown - 1) || view->columnWidth(lastShown - 1) <= 0))
        --lastShown;
    for (int row = 1; row <= model->Rows(); ++row) {
        if (view->isRowHidden(row - 1))
            continue;
        for (int col = 1; col <= model->Cols(); ++col) {
            if (view->isColumnHidden(col - 1) || view->columnWidth(col - 1) <= 0)
                continue;
            const GridCell& cell = model->Cell(col, row);
            // A check-box cell shows its caption, not its text, so the caption is measured.
            const std::string& shown = cell.kind == CellKind::CheckBox ? cell.caption : cell.text;
            if (QString::fromStdString(shown).trimmed().isEmpty())
                continue;
            // The last column ending past the view: the grid was laid out to show every column and falls
            // short (a grid that scrolls sideways by design has whole columns past the view).
            const int left = view->columnViewportPosition(col - 1);
            const int right = left + view->columnWidth(col - 1);
            // Only the last shown column, when it starts inside the viewport and ends past its
            // right edge, is reported this way; the continue skips the width check for it.
            if (col == lastShown && left < view->viewport()->width() && right > view->viewport()->width()) {
                found.push_back({id, shown,
                                 where(col, row) + "ends at " + std::to_string(right) + " px in a view " +
                                     std::to_string(view->viewport()->width()) + " px wide"});
                continue;
            }
            // Every other shown cell is reported when the text's widest line needs more pixels
            // than the delegate's text rectangle leaves.
            if (const auto [room, need] = layout.RoomAndNeed(col, row); need > room)
                found.push_back({id, shown,
                                 where(col, row) + "needs " + std::to_string(need) + " px of " +
                                     std::to_string(room) + " px"});
        }
    }
}

}  // namespace

std::vector<ClippedText> FindClippedText(const Window& window) {
    std::vector<ClippedText> found;
    // A window with no widget yields an empty list.
    const QWidget* root = window.Widget();
    if (root == nullptr)
        return found;
    const auto children = root->findChildren<QWidget*>();
    for (const QWidget* w : children) {
        // Grids are searched for clipped cells before the own-text check, which skips widgets with
        // blank text or that are not shown.
        if (const auto* grid = dynamic_cast<const GridView*>(w); grid != nullptr && Shown(grid, root))
            FindClippedCells(grid, IdOf(grid), found);
        const QString text = ShownText(w);
        if (text.trimmed().isEmpty() || !Shown(w, root))
            continue;
        if (std::string problem = TextProblem(w, text); !problem.empty())
            found.push_back({IdOf(w), text.toStdString(), std::move(problem)});
        // Siblings over the text: a frame around it (a group box, or a tab control the text lies on) is no
        // overlap, anything else hides part of it.
        bool below = true;  // the parent's children run from the bottom of the stack to the top
        for (const QObject* object : w->parentWidget()->children()) {
            below = below && object != w;
            const auto* other = qobject_cast<const QWidget*>(object);
            if (other == nullptr || other == w || !Shown(other, root) || other->isWindow() ||
                qobject_cast<const QGroupBox*>(other) != nullptr ||
                (below && qobject_cast<const QTabWidget*>(other) != nullptr) ||
                qobject_cast<const QGroupBox*>(w) != nullptr)
                continue;
            const QRect overlap = w->geometry().intersected(other->geometry());
            // Overlaps under 2 px in either direction are ignored, so controls that merely touch
            // are not reported.
            if (overlap.width() < 2 || overlap.height() < 2)
                continue;
            found.push_back({IdOf(w), text.toStdString(),
                             "overlaps control " + std::to_string(IdOf(other)) + " (" +
                                 other->metaObject()->className() + " \"" + ShownText(other).toStdString() +
                                 "\") by " + std::to_string(overlap.width()) + "x" +
                                 std::to_string(overlap.height()) + " px"});
        }
    }
    return found;
}

// One line per finding, in the order found, each ending in a newline; an empty list gives an empty
// string.
std::string Describe(const std::vector<ClippedText>& clipped) {
    std::string out;
    for (const ClippedText& c : clipped)
        out += "control " + std::to_string(c.id) + " \"" + c.text + "\": " + c.problem + "\n";
    return out;
}

}  // namespace ui::test
