// Lays a report out on the pages of a paint device (a printer or a PDF writer) and paints it: the title and
// page header on top of every page, the page number ("1 / 4") and the print date in every page's foot, list
// and grid sections as lines under their captions, card sections as a form of caption/value cells, a new
// page whenever the next line does not fit. Every text stays on one line in its cell: a text wider than its
// cell is reported as an overflow (a layout fault, as a clipped text is on a screen).
#pragma once

#include <QDateTime>
#include <QPagedPaintDevice>
#include <string>
#include <vector>

#include "reportapp/ReportData.h"

namespace report {

struct Overflow {
    std::string table;    // the section's work table ("" for the page's title, header and foot)
    std::string caption;  // the column's caption ("" for a caption itself)
    std::string text;     // what did not fit
    int need = 0;         // its width (its height for a caption written top to bottom), in device pixels
    int room = 0;         // the cell's
};

struct PaintResult {
    bool painted = false;  // false when the device could not be painted on
    int pages = 0;
    std::vector<Overflow> overflows;
};

PaintResult PaintReport(QPagedPaintDevice& device, const ReportData& data, const QDateTime& printed);

}  // namespace report
