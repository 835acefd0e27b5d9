#pragma once

#include "Setting/SettingField.h"

#include <QHash>

#include <memory>

class SecretProtector;

// The stored form of the connection settings' secrets (the password, and an ODBC Advanced text
// that holds one): protected with a per-user key kept in the desktop keyring, or in a private key
// file when no keyring answers. A stored value that is not in the protected form is taken as the
// plain secret (values written before protection existed). A protected value that cannot be read
// any more (the key is gone, the keyring locked or out of reach) is logged and reads as empty, so
// that the rest of the settings still load; it is never overwritten by that empty value: while the
// field stays empty, saving writes the stored text back as it was, and the key may answer again at
// the next start. A value the user enters replaces it. Each field is tracked on its own.
class ProtectedPassword final : public SecretCodec
{
public:
    ProtectedPassword();
    ~ProtectedPassword() override;

    [[nodiscard]] QString encode(const QString &key, const QString &plain, bool protect) override;
    [[nodiscard]] QString decode(const QString &key, const QString &stored) override;
    [[nodiscard]] bool unreadable(const QString &key) const override { return m_unreadable.contains(key); }
    [[nodiscard]] QString whyUnreadable(const QString &key) const override
    {
        return m_whyUnreadable.value(key);
    }

    // Where the key lives when no keyring answers.
    [[nodiscard]] static QString KeyFileName();

private:
    std::unique_ptr<SecretProtector> m_protector;
    QHash<QString, QString> m_unreadable; // by field: the stored text that could not be read, kept for saving
    QHash<QString, QString> m_whyUnreadable; // by field: the reason it could not be read
};
