#pragma once

#include <QString>

// The secrets an "ODBC Advanced" text ("DSN=pg;UID=me;PWD=x") may carry: the values of its
// password pairs (PWD, Password, NewPassword, EncryptionKey, EncryptedPassword; names without
// regard to letter case). The text is read leniently, as it stands while being typed: a braced
// value ({a;b}, "}}" for a brace inside) may hold ';', an unclosed brace runs to the end, and
// anything that is not a name=value pair is passed over.
namespace OdbcAdvancedSecrets {

// What a masked value shows in place of the secret; the same whatever the secret's length.
[[nodiscard]] QString Mask();

// Whether a password pair has a non-empty value.
[[nodiscard]] bool HoldsSecret(const QString &text);

// The text with the value of each non-empty password pair replaced by Mask(); all else as written.
[[nodiscard]] QString Masked(const QString &text);

// The text the user means when `shown` is what an edit holds and `real` the text it was masked
// from: each password pair of `shown` whose value is exactly Mask() gets back the value (as
// written, braces included) of the matching password pair of `real`, the one with the same name
// and occurrence, else the one at the same place among the password pairs. Values the user typed
// are kept as typed.
[[nodiscard]] QString Unmasked(const QString &shown, const QString &real);

} // namespace OdbcAdvancedSecrets
