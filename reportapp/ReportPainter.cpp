/*
 * Lays the report out in two passes and then paints it. Composer walks the sections of ReportData
 * with a cursor y_ and records each page as Text boxes and QLine rules in device pixels, starting
 * a new page when the next line would pass bodyBottom_. Every text is measured as it is placed,
 * and one too wide for its cell becomes an Overflow. The feet are added only after every section
 * is laid out, because they show the total page count. PaintReport then replays the pages on a
 * QPainter, using the fonts of the same device, and DrawColumn paints the texts written top to
 * bottom.
 */
#include "reportapp/ReportPainter.h"

#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace report {

namespace {

constexpr const char* kFontFamily = "IPAGothic";
// Characters that lie on their side in text written top to bottom.
const QString kTurnedInColumn = QStringLiteral("ー－―…‥／～（）「」『』【】〔〕-~()[]/<>＜＞=＝");

// Each Text keeps its face so that painting uses the font it was measured with.
enum class Face { Body, Bold, Title, Foot };

// One placed text. The box is in pixels from the top left of the page's viewport, align holds the
// Qt flags passed to drawText, and vertical sends it to DrawColumn, which ignores align.
struct Text {
    QRect box;
    QString text;
    Face face = Face::Body;
    int align = Qt::AlignLeft;
    bool vertical = false;
};

// PaintReport draws all of a page's rules first and its texts after them.
struct Page {
    std::vector<Text> texts;
    std::vector<QLine> lines;
};

// A column of a list or grid as laid out: its caption (and the heading of its group) and its pitch.
struct Column {
    // Empty when the caption has no group; the spacer column between bands has an empty group, so
    // a heading never spans two bands.
    QString group;
    QString caption;
    int width = 0;  // pitch in pixels: the cell and the gap after it
    // Set for columns 4 units wide or less: their values are centred, and only they get captions
    // written top to bottom.
    bool center = false;
    bool wrap = false;
    std::string key;  // the caption as the layout gives it, for overflow reports
};

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// Blanks at the end of a value (padding of the work rows) print as nothing.
QString TrimEnd(const std::string& s) {
    QString q = Q(s);
    qsizetype end = q.size();
    // Trims only trailing blanks, ASCII space and the ideographic space U+3000; leading blanks are
    // kept.
    while (end > 0 && (q[end - 1] == QLatin1Char(' ') || q[end - 1] == QChar(0x3000))) {
        --end;
    }
    q.truncate(end);
    return q;
}

class Fonts {
  public:
    // Metrics are taken on the device (held by reference, so it must outlive this object), so
    // pixel sizes follow the device's resolution.
    explicit Fonts(QPaintDevice& device) : device_(device) {
        body_ = QFont(kFontFamily);
        body_.setPointSizeF(8.5);
        bold_ = body_;
        bold_.setBold(true);
        title_ = body_;
        title_.setPointSizeF(14);
        title_.setBold(true);
        foot_ = body_;
        foot_.setPointSizeF(7.5);
    }
    const QFont& Of(Face face) const {
        switch (face) {
            case Face::Bold:
                return bold_;
            case Face::Title:
                return title_;
            case Face::Foot:
                return foot_;
            case Face::Body:
                break;
        }
        return body_;
    }
    QFontMetrics Metrics(Face face) const { return QFontMetrics(Of(face), &device_); }
    // The width a text takes, in whole pixels (rounded up).
    int Width(Face face, const QString& text) const {
        // Fractional advances are rounded up: an advance of 41.2 counts as 42, so a text reported
        // as fitting never exceeds its cell.
        return static_cast<int>(std::ceil(QFontMetricsF(Of(face), &device_).horizontalAdvance(text)));
    }

  private:
    QPaintDevice& device_;
    QFont body_, bold_, title_, foot_;
};

// The height of a text written top to bottom: one character under the other.
int ColumnHeight(const QFontMetrics& fm, const QString& text) {
    // One line height per character: 3 characters at a height of 35 need 105 pixels.
    return static_cast<int>(text.size()) * fm.height();
}
int ColumnWidth(const QFontMetrics& fm, const QString& text) {
    // The widest single character, since each character gets a line of its own.
    int width = 0;
    for (const QChar c : text) {
        width = std::max(width, fm.horizontalAdvance(c));
    }
    return width;
}

class Composer {
  public:
    Composer(QPaintDevice& device, const QRect& page, const ReportData& data, const QDateTime& printed)
        : fonts_(device), page_(page), data_(data), printed_(printed) {
        // Layout widths are given in units of the body font's "0", so width 10 is ten of them;
        // gap_ is half a unit.
        unit_ = fonts_.Width(Face::Body, QStringLiteral("0"));
        gap_ = unit_ / 2;
        const int footHeight = fonts_.Metrics(Face::Foot).height();
        // Room is left below the body for the foot; AddFeet puts the foot's rule two gaps below
        // bodyBottom_ and its text one gap below that rule.
        bodyBottom_ = page_.height() - footHeight - gap_ * 5;
    }

    std::vector<Page> Run() {
        NewPage();
        for (const SectionData& s : data_.sections) {
            // A page break is taken only when something is already below bodyTop_, so a section at
            // the top of a fresh page adds no blank page.
            if (s.layout.newPage && y_ > bodyTop_) {
                NewPage();
            }
            if (s.layout.kind == SectionKind::Card) {
                PaintCards(s);
            } else {
                PaintTable(s);
            }
            // lastLineEnd_ is recorded before the blank line, so a continued section can close
            // that gap.
            lastLineEnd_ = y_;
            y_ += LineHeight();
        }
        AddFeet();
        return std::move(pages_);
    }

    std::vector<Overflow> TakeOverflows() { return std::move(overflows_); }

  private:
    int LineHeight() const { return fonts_.Metrics(Face::Body).height(); }

    // Lays a text into its cell; one that needs more room than the cell has is reported.
    void Put(const QRect& box, const QString& text, Face face, int align, const std::string& table,
             const std::string& caption, bool vertical = false) {
        if (text.isEmpty()) {
            return;
        }
        const QFontMetrics fm = fonts_.Metrics(face);
        // A vertical text is checked against the widest character and then the column's height.
        // The text is placed even when it overflows and is painted unclipped.
        const int needWidth = vertical ? ColumnWidth(fm, text) : fonts_.Width(face, text);
        if (needWidth > box.width()) {
            overflows_.push_back({table, caption, text.toStdString(), needWidth, box.width()});
        } else if (vertical && ColumnHeight(fm, text) > box.height()) {
            overflows_.push_back({table, caption, text.toStdString(), ColumnHeight(fm, text), box.height()});
        }
        pages_.back().texts.push_back({box, text, face, align, vertical});
    }

    // A value broken at its blanks into the lines of a cell `width` wide (one line when it fits or when it
    // may not be broken).
    QStringList Broken(const QString& text, int width, bool wrap) const {
        // Greedy fill that breaks at ASCII spaces only; runs of blanks collapse to one. A single
        // word wider than the cell stays alone on its line and is reported by Put. Example: when
        // "ab cd" fits but "ab cd ef" does not, the result is "ab cd" and "ef".
        if (!wrap || fonts_.Width(Face::Body, text) <= width) {
            return {text};
        }
        QStringList lines;
        QString line;
        for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (!line.isEmpty() && fonts_.Width(Face::Body, longer) > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = longer;
            }
        }
        lines.push_back(line);
        return lines;
    }

    // Lays the lines of a value one under the other from the top of the cell.
    int PutLines(const QRect& cell, const QStringList& lines, int align, const std::string& table,
                 const std::string& caption) {
        // The returned height is the number of lines times the line height, whatever the cell's
        // own height; callers use it to grow the row.
        int y = cell.top();
        for (const QString& line : lines) {
            Put(QRect(cell.left(), y, cell.width(), LineHeight()), line, Face::Body, align, table, caption);
            y += LineHeight();
        }
        return static_cast<int>(lines.size()) * LineHeight();
    }

    void Rule(int x1, int y, int x2) { pages_.back().lines.emplace_back(x1, y, x2, y); }

    QString Title() const {
        // The contact reports carry their title in the page header row.
        if (data_.header.size() >= 6) {
            const QString own = Q(data_.header[5]).trimmed();
            if (!own.isEmpty()) {
                return own;
            }
        }
        return Q(data_.layout.title);
    }

    // Fills a new page: the title, then the optional T_TERM header line, then a rule. bodyTop_
    // marks where the body starts so that Run can tell an empty page.
    void NewPage() {
        pages_.emplace_back();
        y_ = 0;
        const int titleHeight = fonts_.Metrics(Face::Title).height();
        Put(QRect(0, y_, page_.width(), titleHeight), Title(), Face::Title, Qt::AlignHCenter, "", "");
        y_ += titleHeight + LineHeight() / 2;
        if (data_.layout.header && !data_.header.empty()) {
            const auto field = [&](std::size_t i) {
                return i < data_.header.size() ? TrimEnd(data_.header[i]).trimmed() : QString();
            };
            QString line = QStringLiteral("端末ID：") + field(0) + QStringLiteral("　名称：") + field(1);
            // Header fields 2 and 3 are appended only when they are non-empty.
            for (std::size_t i = 2; i < 4; ++i) {
                if (!field(i).isEmpty()) {
                    line += QStringLiteral("　") + field(i);
                }
            }
            Put(QRect(0, y_, page_.width(), LineHeight()), line, Face::Body, Qt::AlignLeft, "T_TERM", "");
            y_ += LineHeight() + LineHeight() / 2;
        }
        Rule(0, y_, page_.width());
        y_ += LineHeight() / 2;
        bodyTop_ = y_;
    }

    void AddFeet() {
        const int total = static_cast<int>(pages_.size());
        const int height = fonts_.Metrics(Face::Foot).height();
        // The page number (centred) and the date (right) share one box.
        const int top = bodyBottom_ + gap_ * 2;
        const QString date = QStringLiteral("印刷日：") + printed_.toString(QStringLiteral("yyyy/MM/dd"));
        for (int n = 0; n < total; ++n) {
            Page& page = pages_[static_cast<std::size_t>(n)];
            page.lines.emplace_back(0, top, page_.width(), top);
            const QRect box(0, top + gap_, page_.width(), height);
            page.texts.push_back(
                {box, QStringLiteral("%1 / %2").arg(n + 1).arg(total), Face::Foot, Qt::AlignHCenter, false});
            page.texts.push_back({box, date, Face::Foot, Qt::AlignRight, false});
        }
    }

    // The columns of a list or grid section, its bands side by side.
    std::vector<Column> Columns(const LayoutSection& s) const {
        std::vector<Column> one;
        if (s.kind == SectionKind::Grid && s.headWidth > 0) {
            one.push_back({{}, Q(s.headCaption), s.headWidth, false, false, s.headCaption});
        }
        for (const LayoutColumn& c : s.columns) {
            const auto [group, caption] = SplitCaption(c.caption);
            one.push_back(
                {Q(std::string(group)), Q(std::string(caption)), c.width, c.width <= 4, c.wrap, c.caption});
        }
        std::vector<Column> all;
        for (int b = 0; b < std::max(1, s.bands); ++b) {
            if (b > 0) {
                all.push_back({{}, {}, 3, false, false, {}});  // room between two bands
            }
            all.insert(all.end(), one.begin(), one.end());
        }
        long total = 0;
        for (Column& c : all) {
            c.width = c.width * unit_ + gap_;
            total += c.width;
        }
        // Scaling truncates, so the total never exceeds the page; the gap is not scaled, so the
        // cells shrink.
        if (total > page_.width()) {
            for (Column& c : all) {
                c.width = static_cast<int>(static_cast<long>(c.width) * page_.width() / total);
            }
        }
        return all;
    }

    // The lines of a list or grid section before they are put into bands.
    static std::vector<std::vector<QString>> Lines(const SectionData& s) {
        const LayoutSection& l = s.layout;
        std::vector<std::vector<QString>> lines;
        for (const Row& row : s.rows) {
            const int groups = l.kind == SectionKind::Grid ? l.groupCount : 1;
            for (int g = 0; g < groups; ++g) {
                std::vector<QString> line;
                int offset = 0;
                if (l.kind == SectionKind::Grid) {
                    offset = l.groupStart - 1 + g * l.groupSize;
                    if (l.headWidth > 0) {
                        line.push_back(static_cast<std::size_t>(g) < l.heads.size()
                                           ? Q(l.heads[static_cast<std::size_t>(g)])
                                           : QString());
                    }
                }
                for (const LayoutColumn& c : l.columns) {
                    line.push_back(TrimEnd(CellText(row, c, offset)));
                }
                lines.push_back(std::move(line));
            }
        }
        return lines;
    }

    // The heading row is drawn only when some column has a group. Adjacent columns with the same
    // non-empty group share one centred heading with a rule under it; ungrouped columns leave that
    // row blank. The caption row is as tall as the tallest vertical caption and ends with a rule
    // across all columns.
    void PaintCaptions(const std::string& table, const std::vector<Column>& columns, bool vertical) {
        const bool grouped =
            std::any_of(columns.begin(), columns.end(), [](const Column& c) { return !c.group.isEmpty(); });
        if (grouped) {
            int x = 0;
            for (std::size_t i = 0; i < columns.size();) {
                std::size_t end = i + 1;
                int width = columns[i].width;
                while (end < columns.size() && !columns[i].group.isEmpty() &&
                       columns[end].group == columns[i].group) {
                    width += columns[end++].width;
                }
                if (!columns[i].group.isEmpty()) {
                    Put(QRect(x, y_, width - gap_, LineHeight()), columns[i].group, Face::Bold,
                        Qt::AlignHCenter, table, columns[i].key);
                    Rule(x, y_ + LineHeight(), x + width - gap_);
                }
                x += width;
                i = end;
            }
            y_ += LineHeight() + gap_ / 2;
        }
        int height = LineHeight();
        if (vertical) {
            const QFontMetrics fm = fonts_.Metrics(Face::Bold);
            for (const Column& c : columns) {
                height = std::max(height, ColumnHeight(fm, c.caption));
            }
        }
        int x = 0;
        for (const Column& c : columns) {
            // Only narrow centred columns get vertical captions; the rest stay on one line,
            // aligned to the bottom of the caption row.
            const bool down = vertical && c.center;
            Put(QRect(x, y_, c.width - gap_, height), c.caption, Face::Bold,
                (c.center ? Qt::AlignHCenter : Qt::AlignLeft) | (down ? Qt::AlignTop : Qt::AlignBottom),
                table, c.key, down);
            x += c.width;
        }
        y_ += height + gap_ / 2;
        Rule(0, y_, x);
        y_ += gap_;
    }

    void PaintTable(const SectionData& s) {
        const LayoutSection& l = s.layout;
        const std::vector<Column> columns = Columns(l);
        const std::vector<std::vector<QString>> lines = Lines(s);
        const std::size_t bands = static_cast<std::size_t>(std::max(1, l.bands));
        const std::size_t perBand = (lines.size() + bands - 1) / bands;
        const std::size_t width = l.columns.size() + (l.kind == SectionKind::Grid && l.headWidth > 0 ? 1 : 0);
        if (l.continued && !captions_.empty()) {
            y_ = lastLineEnd_;
        } else {
            captions_ = columns;
            captionTable_ = l.table;
            verticalCaptions_ = l.verticalCaptions;
            PaintCaptions(captionTable_, captions_, verticalCaptions_);
        }
        for (std::size_t r = 0; r < perBand; ++r) {
            // The cells of the line, each broken into the lines it needs.
            std::vector<std::pair<QRect, QStringList>> cells;
            int height = LineHeight();
            int x = 0;
            std::size_t at = 0;
            for (std::size_t b = 0; b < bands; ++b) {
                if (b > 0) {
                    // Skips the spacer column between bands.
                    x += columns[at++].width;
                }
                const std::size_t index = b * perBand + r;
                for (std::size_t i = 0; i < width; ++i, ++at) {
                    const Column& c = columns[at];
                    const QString text = index < lines.size() ? lines[index][i] : QString();
                    cells.emplace_back(QRect(x, 0, c.width - gap_, LineHeight()),
                                       Broken(text, c.width - gap_, c.wrap));
                    height = std::max(height, static_cast<int>(cells.back().second.size()) * LineHeight());
                    x += c.width;
                }
            }
            if (y_ + height > bodyBottom_) {
                NewPage();
                PaintCaptions(captionTable_, captions_, verticalCaptions_);
            }
            at = 0;
            for (std::size_t b = 0; b < bands; ++b) {
                at += b > 0 ? 1 : 0;
                for (std::size_t i = 0; i < width; ++i, ++at) {
                    const Column& c = columns[at];
                    // Index b*width+i follows the order in which the cells were pushed above.
                    auto& [box, text] = cells[b * width + i];
                    box.moveTop(y_);
                    PutLines(box, text, (c.center ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter,
                             l.table, c.key);
                }
            }
            y_ += height;
            if (height > LineHeight()) {
                Rule(0, y_, x);  // a record of several lines ends with a rule
            }
        }
    }

    // Every caption gets the width of the widest one (plus "：" and a gap), so the values line up.
    // The page is split into cells of equal width, 2 units apart, and each item takes the fewest
    // cells whose width covers its need.
    void PaintCards(const SectionData& s) {
        const LayoutSection& l = s.layout;
        int captionWidth = 0;
        for (const LayoutColumn& c : l.columns) {
            captionWidth =
                std::max(captionWidth, fonts_.Width(Face::Bold, Q(c.caption) + QStringLiteral("：")));
        }
        captionWidth += gap_;
        const int cells = std::max(1, l.cells);
        const int between = unit_ * 2;
        const int cellWidth = (page_.width() - (cells - 1) * between) / cells;
        const int step = LineHeight() + gap_ / 2;
        for (const Row& row : s.rows) {
            int cell = -1;  // no line started
            int lineHeight = LineHeight();
            for (const LayoutColumn& c : l.columns) {
                const int need = captionWidth + c.width * unit_ + between;
                const int span =
                    std::clamp((need + cellWidth + between - 1) / (cellWidth + between), 1, cells);
                // A new form line starts when none has started, when the item does not fit in the
                // cells left, or when it is marked to start a line and is not already at the
                // start.
                if (cell < 0 || cell + span > cells || (c.lineStart && cell > 0)) {
                    if (cell >= 0) {
                        // Moves past the previous form line, including the extra lines of any
                        // wrapped value in it.
                        y_ += lineHeight - LineHeight() + step;
                    }
                    lineHeight = LineHeight();
                    if (y_ + LineHeight() > bodyBottom_) {
                        NewPage();
                    }
                    cell = 0;
                }
                const int x = cell * (cellWidth + between);
                const int width = span * cellWidth + (span - 1) * between;
                Put(QRect(x, y_, captionWidth, LineHeight()), Q(c.caption) + QStringLiteral("："), Face::Bold,
                    Qt::AlignLeft | Qt::AlignVCenter, l.table, "");
                const QStringList value = Broken(TrimEnd(CellText(row, c)), width - captionWidth, c.wrap);
                lineHeight = std::max(
                    lineHeight, PutLines(QRect(x + captionWidth, y_, width - captionWidth, LineHeight()),
                                         value, Qt::AlignLeft | Qt::AlignVCenter, l.table, c.caption));
                cell += span;
            }
            // An extra half line separates one row's form from the next.
            y_ += lineHeight - LineHeight() + step + LineHeight() / 2;
        }
    }

    Fonts fonts_;
    QRect page_;
    const ReportData& data_;
    QDateTime printed_;
    std::vector<Page> pages_;
    std::vector<Overflow> overflows_;
    std::vector<Column> captions_;  // the captions a continued section goes on under
    std::string captionTable_;
    bool verticalCaptions_ = false;
    int unit_ = 1;
    int gap_ = 1;
    // The layout cursor, in pixels from the top of the current page.
    int y_ = 0;
    int bodyTop_ = 0;
    int bodyBottom_ = 0;
    int lastLineEnd_ = 0;
};

// Each character is centred in a cell one line high, using the painter's current font, which
// PaintReport has set to the text's face. Characters in kTurnedInColumn are turned 90 degrees
// about the centre of their cell, so the drawing rect swaps width and height.
void DrawColumn(QPainter& painter, const Text& t) {
    const QFontMetrics fm = painter.fontMetrics();
    int y = t.box.top();
    for (const QChar c : t.text) {
        const QRect cell(t.box.left(), y, t.box.width(), fm.height());
        if (kTurnedInColumn.contains(c)) {
            painter.save();
            painter.translate(cell.center());
            painter.rotate(90);
            painter.drawText(QRect(-cell.height() / 2, -cell.width() / 2, cell.height(), cell.width()),
                             Qt::AlignCenter | Qt::TextDontClip, QString(c));
            painter.restore();
        } else {
            painter.drawText(cell, Qt::AlignCenter | Qt::TextDontClip, QString(c));
        }
        y += fm.height();
    }
}

}  // namespace

// When begin fails, the result says not painted with 0 pages. The viewport is moved to 0,0 so the
// layout works in the page's own coordinates. Painting uses a second Fonts on the same device, so
// its fonts match those used for measuring. A new page is started before every page but the first.
PaintResult PaintReport(QPagedPaintDevice& device, const ReportData& data, const QDateTime& printed) {
    PaintResult result;
    QPainter painter;
    if (!painter.begin(&device)) {
        return result;
    }
    QRect page = painter.viewport();
    page.moveTo(0, 0);
    Composer composer(device, page, data, printed);
    const std::vector<Page> pages = composer.Run();
    const Fonts fonts(device);
    for (std::size_t n = 0; n < pages.size(); ++n) {
        if (n > 0) {
            device.newPage();
        }
        // A pen of width 0 draws hairlines one device pixel wide.
        painter.setPen(QPen(Qt::black, 0));
        for (const QLine& line : pages[n].lines) {
            painter.drawLine(line);
        }
        for (const Text& t : pages[n].texts) {
            painter.setFont(fonts.Of(t.face));
            if (t.vertical) {
                DrawColumn(painter, t);
            } else {
                painter.drawText(t.box, t.align | Qt::TextSingleLine | Qt::TextDontClip, t.text);
            }
        }
    }
    result.pages = static_cast<int>(pages.size());
    result.overflows = composer.TakeOverflows();
    // painted reflects whether the painter could finish, so a failed end counts as a failed
    // painting.
    result.painted = painter.end();
    return result;
}

}  // namespace report
