#pragma once

#include <string>
#include <string_view>

namespace standin {

// Salted password hashes for the users stored in a database: keyed BLAKE2b (libsodium's generic
// hash) of the password with a random 16-byte salt as the key. Fast on purpose: the stand-in checks
// a password at every connect, and the files it protects are the user's own.
class PasswordHasher
{
public:
    struct Hash
    {
        std::string salt; // raw bytes
        std::string hash; // raw bytes
    };

    [[nodiscard]] static Hash hash(std::string_view password);
    // Compares in constant time.
    [[nodiscard]] static bool verify(std::string_view password, const Hash &stored);
};

} // namespace standin
