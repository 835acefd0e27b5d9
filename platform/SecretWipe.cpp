/*
 * Zeroes a buffer with sodium_memzero, a write the compiler may not drop, before clear() lets go
 * of it.
 */
#include "platform/SecretWipe.h"

#include <sodium.h>

void WipeSecret(QString &text) noexcept
{
    if (!text.isEmpty())
        sodium_memzero(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
    text.clear();
}

void WipeSecret(QByteArray &bytes) noexcept
{
    if (!bytes.isEmpty())
        sodium_memzero(bytes.data(), static_cast<std::size_t>(bytes.size()));
    bytes.clear();
}
