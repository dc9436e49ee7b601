// Registration images a simulated terminal holds: records as the terminal sends them.
#pragma once

#include <string>

// The basic-data record (key 1000) of a terminal in notification mode 0.
std::string BasicRecord(const std::string& termId, const std::string& name, const std::string& dialNumber);
// A record the image carries besides the basic data.
std::string OtherRecord();
