#pragma once

#include <QByteArray>
#include <QString>

// Overwrites the characters of a buffer that held a secret in the clear (a password, a connection
// string with one) once it is no longer needed, and empties it. Best effort: copies that Qt made
// earlier are not reached; a buffer shared with another string is copied and the copy wiped.
void WipeSecret(QString &text) noexcept;
void WipeSecret(QByteArray &bytes) noexcept;
