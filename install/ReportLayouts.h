// The report layouts installed into R_LAYOUT of the print work database, one per macro the fillers run.
#pragma once

#include <vector>

#include "reportapp/ReportLayout.h"

namespace install {

const std::vector<report::ReportLayout>& ReportLayouts();

}  // namespace install
