/*
 * Defines the two group caches: 64 tenant groups and 8 patrol groups.
 */
#include "db/tables/GroupCaches.h"

std::array<GRP_REC, 64> TenantGroupCache;
std::array<GRP_REC, 8> PatrolGroupCache;
