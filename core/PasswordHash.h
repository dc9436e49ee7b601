// Passwords are kept as salted, slow hashes (Argon2id in libsodium's string form), never in the clear.
#pragma once

#include <string>
#include <string_view>

class PasswordHash {
  public:
    // The hash string of a password; empty when hashing failed (out of memory).
    static std::string Make(std::string_view password);

    // True for a stored value in hash form.
    static bool IsHash(std::string_view stored);

    // Whether `password` is the one `stored` stands for. A stored value that is not a hash is a clear
    // password of an older installation and is compared as it is (the caller then replaces it by its hash).
    static bool Verify(std::string_view stored, std::string_view password);
};
