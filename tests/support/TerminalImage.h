// Registration images a simulated terminal holds: records as the terminal sends them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The basic-data record (key 1000) of a terminal in notification mode `mode`, dialled on 0312345678.
std::string BasicRecord(const std::string& termId, const std::string& name, int mode = 0,
                        std::uint8_t cardMode = 1);
// A record the image carries besides the basic data, so that an image is more than one record.
std::string OtherRecord();

// A secret a registration record carries: `value` at byte `at` of the record with key `key`.
struct RecordSecret {
    std::string what;
    std::string key;
    std::size_t at;
    std::string value;
};

// Every secret field of the records of a terminal of mode 3, each with a value of its own that fills its
// field: the line-change PIN, the card and unlock PINs, an access controller's hold-up number, the LAN
// password and both halves of the two mail server passwords.
const std::vector<RecordSecret>& RecordSecrets();
// The records that carry them (keys 0000-0002, k000, l000, m000, p000, 5000, q000, u000, v000, w000, h007,
// 7019, 7020, 7025, 7026), as a terminal of mode 3 sends them; the device configuration makes a read store
// the access controller, the card counts the cards.
std::vector<std::string> SecretRecords();
