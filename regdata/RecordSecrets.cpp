#include "regdata/RecordSecrets.h"

#include <array>

namespace regrec {

namespace {

// A key exactly, or a key family by its letter.
struct KeySecrets {
    std::string_view key;
    std::array<SecretField, 2> fields;
    std::size_t count;
};

constexpr std::array<KeySecrets, 14> kKeySecrets = {{
    {"5000", {{{10, 8}}}, 1},   // line-change PIN
    {"7019", {{{92, 20}}}, 1},  // receive-server password, characters 1-20
    {"7020", {{{92, 20}}}, 1},  // receive-server password, characters 21-40
    {"7025", {{{92, 20}}}, 1},  // send-server password, characters 1-20
    {"7026", {{{92, 20}}}, 1},  // send-server password, characters 21-40
    {"h007", {{{66, 16}}}, 1},  // LAN (FTP transfer) password
    // The customer card PIN, in the four letters of the customer cards.
    {"q", {{{24, 8}}}, 1},
    {"r", {{{24, 8}}}, 1},
    {"s", {{{24, 8}}}, 1},
    {"t", {{{24, 8}}}, 1},
    {"u", {{{24, 8}, {64, 8}}}, 2},  // the two patrol or master card PINs
    {"v", {{{24, 8}, {64, 8}}}, 2},  // the two maintenance card PINs
    {"w", {{{4, 8}}}, 1},            // unlock PIN
    {"l", {{{88, 8}}}, 1},           // an access controller's hold-up number (opens the lock under duress)
}};

}  // namespace

std::span<const SecretField> SecretFields(std::string_view key) {
    for (const KeySecrets& k : kKeySecrets) {
        if (key.substr(0, k.key.size()) == k.key) {
            return std::span(k.fields.data(), k.count);
        }
    }
    return {};
}

}  // namespace regrec
