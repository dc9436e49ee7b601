// One user account of M_USER, and the capacity of the listed accounts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct USER_REC {
    static constexpr std::size_t kNameBytes = 32;  // CP932 bytes
    static constexpr std::size_t kPassBytes = 16;  // what an operator may type

    std::string USER_NAME;          // empty: nobody / unused entry
    std::string USER_PASS;          // the salted hash as stored (never the clear password)
    std::uint16_t USER_KENGEN = 0;  // 0 view only, 1 may register
    std::uint16_t USER_DSPFLG = 0;  // 1 listed
};

inline constexpr std::size_t kUserListCapacity = 100;
