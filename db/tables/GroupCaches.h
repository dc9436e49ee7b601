// The selected terminal's tenant and patrol groups, program-wide, on the user-interface thread: the
// registration editor fills them when its card node is selected, and the card page reads them.
#pragma once

#include <array>

#include "db/tables/CGroupTable.h"

extern std::array<GRP_REC, 64> TenantGroupCache;
extern std::array<GRP_REC, 8> PatrolGroupCache;
