// The registration image the simulator holds when it is given none: the records of one terminal's basic data
// (keys 1000, 2000, 2001, 3000, 3001 and 5000), of its two guard destinations (7000-7003) and of its first
// patrol and tenant groups (8000, 8002), so that a read from it registers that terminal. Laid out here from
// the record layouts, apart from the program's own conversion, so that a read checks the conversion too.
#pragma once

#include "SimFrame.h"

#include <vector>

namespace termsim {

// The terminal the default image names.
inline constexpr const char* kDefaultTermId = "24681357";
inline constexpr const char* kDefaultTenantId = "0046";
inline constexpr const char* kDefaultTermName = "南町試験ビル";  // sent in CP932

// The records, 112 bytes each, in the order the terminal sends them.
std::vector<Bytes> DefaultImage();

}  // namespace termsim
