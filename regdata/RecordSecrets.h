// The fields of the registration records that hold secrets: PINs and passwords travel in clear to and from a
// terminal, but no log may show them.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace regrec {

// `width` bytes from byte `at` of a record.
struct SecretField {
    std::size_t at;
    std::size_t width;
};

// The secret fields of a record with this key (its first four bytes); empty for a key that has none.
std::span<const SecretField> SecretFields(std::string_view key);

}  // namespace regrec
