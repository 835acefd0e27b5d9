/*
 * Creates and checks salted password hashes. Both hash and verify make sure libsodium is
 * initialised, then use compute, so a stored pair verifies only while its salt and hash sizes stay
 * as they are.
 */
#include "standin/PasswordHasher.h"

#include "standin/StandinError.h"

#include <sodium.h>

namespace standin {

namespace {

constexpr std::size_t saltBytes = 16;
constexpr std::size_t hashBytes = crypto_generichash_BYTES;

void initialize()
{
    // The static runs sodium_init once, even with several threads; a failure is remembered and
    // thrown on each later call.
    static const int result = sodium_init();
    if (result < 0)
        throw StandinError("HY000", -1, "The password library cannot be initialised");
}

std::string compute(std::string_view password, const std::string &salt)
{
    std::string out(hashBytes, '\0');
    crypto_generichash(reinterpret_cast<unsigned char *>(out.data()), out.size(),
                       reinterpret_cast<const unsigned char *>(password.data()), password.size(),
                       reinterpret_cast<const unsigned char *>(salt.data()), salt.size());
    return out;
}

} // namespace

PasswordHasher::Hash PasswordHasher::hash(std::string_view password)
{
    initialize();
    Hash result;
    result.salt.assign(saltBytes, '\0');
    randombytes_buf(result.salt.data(), result.salt.size());
    result.hash = compute(password, result.salt);
    return result;
}

bool PasswordHasher::verify(std::string_view password, const Hash &stored)
{
    initialize();
    // The comparison reads hashBytes bytes from both sides, so a stored hash of another length
    // must be turned away first.
    if (stored.salt.size() != saltBytes || stored.hash.size() != hashBytes)
        return false;
    const std::string computed = compute(password, stored.salt);
    return sodium_memcmp(computed.data(), stored.hash.data(), hashBytes) == 0;
}

} // namespace standin
