// Lays a report out on the pages of a paint device (a printer or a PDF writer): the title and page header on
// every page, list sections as lines under their captions, card sections as caption/value pairs flowing
// across the page, long values wrapped inside their cells, a new page whenever the next line does not fit.
#pragma once

#include <QPagedPaintDevice>

#include "reportapp/ReportData.h"

namespace report {

// Paints the whole report; false when the device could not be painted on.
bool PaintReport(QPagedPaintDevice& device, const ReportData& data);

}  // namespace report
