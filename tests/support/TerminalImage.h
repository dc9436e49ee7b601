// Registration images a simulated terminal holds: records as the terminal sends them.
#pragma once

#include <cstdint>
#include <string>

// The basic-data record (key 1000) of a terminal in notification mode `mode`, dialled on 0312345678.
std::string BasicRecord(const std::string& termId, const std::string& name, int mode = 0,
                        std::uint8_t cardMode = 1);
// A record the image carries besides the basic data, so that an image is more than one record.
std::string OtherRecord();
