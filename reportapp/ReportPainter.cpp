#include "reportapp/ReportPainter.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace report {

namespace {

constexpr const char* kFontFamily = "IPAGothic";
constexpr int kFlags = Qt::TextWordWrap | Qt::TextWrapAnywhere | Qt::AlignLeft | Qt::AlignTop;

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

class Pager {
  public:
    Pager(QPagedPaintDevice& device, QPainter& painter, const ReportData& data)
        : device_(device), painter_(painter), data_(data) {
        body_ = QFont(kFontFamily);
        body_.setPointSizeF(8.5);
        bold_ = body_;
        bold_.setBold(true);
        title_ = body_;
        title_.setPointSizeF(14);
        title_.setBold(true);
        page_ = painter_.viewport();
        page_.moveTo(0, 0);
        painter_.setFont(body_);
        unit_ = QFontMetrics(body_, &device_).horizontalAdvance(QLatin1Char('0'));
        gap_ = unit_ / 2;
    }

    void Run() {
        StartPage();
        for (const SectionData& s : data_.sections) {
            if (s.layout.newPage && y_ > bodyTop_) {
                NewPage();
            }
            if (s.layout.card) {
                PaintCards(s);
            } else {
                PaintList(s);
            }
            y_ += LineHeight();
        }
    }

  private:
    int LineHeight() const { return QFontMetrics(body_, &device_).height(); }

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

    void StartPage() {
        y_ = 0;
        painter_.setFont(title_);
        const int titleHeight = QFontMetrics(title_, &device_).height();
        painter_.drawText(QRect(0, y_, page_.width(), titleHeight), Qt::AlignHCenter | Qt::AlignTop, Title());
        y_ += titleHeight + LineHeight() / 2;
        painter_.setFont(body_);
        if (data_.layout.header && !data_.header.empty()) {
            const auto field = [&](std::size_t i) {
                return i < data_.header.size() ? Q(data_.header[i]) : QString();
            };
            QString line = QStringLiteral("端末ID：") + field(0) + QStringLiteral("　名称：") + field(1);
            for (std::size_t i = 2; i < 4; ++i) {
                if (!field(i).trimmed().isEmpty()) {
                    line += QStringLiteral("　") + field(i);
                }
            }
            y_ += Paint(QRect(0, y_, page_.width(), 0), line) + LineHeight() / 2;
        }
        painter_.drawLine(0, y_, page_.width(), y_);
        y_ += LineHeight() / 2;
        bodyTop_ = y_;
    }

    void NewPage() {
        device_.newPage();
        StartPage();
    }

    // Paints wrapped text into the rectangle's width; returns the height it took.
    int Paint(QRect rect, const QString& text) {
        const QRect need = painter_.fontMetrics().boundingRect(
            QRect(rect.x(), rect.y(), rect.width(), 100000), kFlags, text);
        const int height = std::max(need.height(), LineHeight());
        painter_.drawText(QRect(rect.x(), rect.y(), rect.width(), height), kFlags, text);
        return height;
    }

    int Measure(int width, const QString& text) const {
        const QRect need = painter_.fontMetrics().boundingRect(QRect(0, 0, width, 100000), kFlags, text);
        return std::max(need.height(), LineHeight());
    }

    // Cell widths of a list section, scaled down when they do not fit across the page.
    std::vector<int> ListWidths(const LayoutSection& s) const {
        std::vector<int> widths;
        long total = 0;
        for (const LayoutColumn& c : s.columns) {
            widths.push_back(c.width * unit_ + gap_);
            total += widths.back();
        }
        if (total > page_.width()) {
            for (int& w : widths) {
                w = static_cast<int>(static_cast<long>(w) * page_.width() / total);
            }
        }
        return widths;
    }

    int RowHeight(const std::vector<int>& widths, const std::vector<QString>& cells) const {
        int height = LineHeight();
        for (std::size_t i = 0; i < cells.size(); ++i) {
            height = std::max(height, Measure(widths[i] - gap_, cells[i]));
        }
        return height;
    }

    void PaintRow(const std::vector<int>& widths, const std::vector<QString>& cells, int height) {
        int x = 0;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            painter_.drawText(QRect(x, y_, widths[i] - gap_, height), kFlags, cells[i]);
            x += widths[i];
        }
        y_ += height;
    }

    void PaintCaptions(const LayoutSection& s, const std::vector<int>& widths) {
        std::vector<QString> captions;
        for (const LayoutColumn& c : s.columns) {
            captions.push_back(Q(c.caption));
        }
        painter_.setFont(bold_);
        const int height = RowHeight(widths, captions);
        PaintRow(widths, captions, height);
        painter_.setFont(body_);
        painter_.drawLine(0, y_, page_.width(), y_);
        y_ += gap_;
    }

    void PaintList(const SectionData& s) {
        const std::vector<int> widths = ListWidths(s.layout);
        PaintCaptions(s.layout, widths);
        for (const Row& row : s.rows) {
            std::vector<QString> cells;
            for (const LayoutColumn& c : s.layout.columns) {
                cells.push_back(Q(CellText(row, c)));
            }
            const int height = RowHeight(widths, cells);
            if (y_ + height > page_.height()) {
                NewPage();
                PaintCaptions(s.layout, widths);
            }
            PaintRow(widths, cells, height);
        }
    }

    void PaintCards(const SectionData& s) {
        for (const Row& row : s.rows) {
            int x = 0;
            int lineHeight = 0;
            struct Item {
                int x, captionWidth, valueWidth;
                QString caption, value;
            };
            std::vector<Item> line;
            const auto flush = [&] {
                if (line.empty()) {
                    return;
                }
                if (y_ + lineHeight > page_.height()) {
                    NewPage();
                }
                for (const Item& item : line) {
                    painter_.setFont(bold_);
                    painter_.drawText(QRect(item.x, y_, item.captionWidth, lineHeight), kFlags, item.caption);
                    painter_.setFont(body_);
                    painter_.drawText(QRect(item.x + item.captionWidth, y_, item.valueWidth, lineHeight),
                                      kFlags, item.value);
                }
                y_ += lineHeight + gap_ / 2;
                line.clear();
                x = 0;
                lineHeight = 0;
            };
            for (const LayoutColumn& c : s.layout.columns) {
                const QString caption = Q(c.caption) + QStringLiteral("：");
                const int captionWidth = QFontMetrics(bold_, &device_).horizontalAdvance(caption) + gap_;
                const int valueWidth = std::min(c.width * unit_ + gap_, page_.width() - captionWidth);
                if (x > 0 && x + captionWidth + valueWidth > page_.width()) {
                    flush();
                }
                const QString value = Q(CellText(row, c));
                lineHeight = std::max(lineHeight, Measure(valueWidth - gap_, value));
                line.push_back({x, captionWidth, valueWidth, caption, value});
                x += captionWidth + valueWidth + unit_;
            }
            flush();
            y_ += LineHeight() / 2;
        }
    }

    QPagedPaintDevice& device_;
    QPainter& painter_;
    const ReportData& data_;
    QFont body_, bold_, title_;
    QRect page_;
    int unit_ = 1;
    int gap_ = 1;
    int y_ = 0;
    int bodyTop_ = 0;
};

}  // namespace

bool PaintReport(QPagedPaintDevice& device, const ReportData& data) {
    QPainter painter;
    if (!painter.begin(&device)) {
        return false;
    }
    Pager(device, painter, data).Run();
    return painter.end();
}

}  // namespace report
