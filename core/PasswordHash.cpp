/*
 * Hashes passwords with libsodium's crypto_pwhash_str at its interactive limits and checks a
 * password against a stored value. Hashing and checking both start libsodium first; if that fails,
 * hashing gives an empty string and checking fails. A stored value not beginning with "$argon2" is
 * compared as plain text.
 */
#include "core/PasswordHash.h"

#include <sodium.h>

#include <array>

namespace {

bool Ready() {
    return ::sodium_init() >= 0;
}

constexpr std::string_view kHashPrefix = "$argon2";

}  // namespace

std::string PasswordHash::Make(std::string_view password) {
    if (!Ready()) {
        return {};
    }
    std::array<char, crypto_pwhash_STRBYTES> out{};
    if (::crypto_pwhash_str(out.data(), password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                            crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        return {};
    }
    return std::string(out.data());
}

bool PasswordHash::IsHash(std::string_view stored) {
    return stored.starts_with(kHashPrefix);
}

bool PasswordHash::Verify(std::string_view stored, std::string_view password) {
    if (!IsHash(stored)) {
        // An empty stored value matches no password, not even an empty one.
        return !stored.empty() && stored == password;
    }
    if (!Ready()) {
        return false;
    }
    const std::string hash(stored);
    return ::crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}
