// The table-class engine lives in db/ (below the table classes, beside the device configuration table that
// uses it too); this name stays for the code that includes it from here.
#pragma once

#include "db/TableBase.h"
