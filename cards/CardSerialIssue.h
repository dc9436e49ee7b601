// Automatic serial issue: consecutive serial numbers after a start serial. The first five characters count
// up as a hexadecimal number, one per card; every serial keeps the start serial's last three characters.
#pragma once

#include <string>
#include <vector>

namespace cards {

// Up to `count` serials after `start` (8 characters). Stops early when the first five characters are all "F":
// the result then holds fewer serials than asked (none when `start` itself is at the end).
std::vector<std::string> IssueCardSerials(const std::string& start, int count);

}  // namespace cards
