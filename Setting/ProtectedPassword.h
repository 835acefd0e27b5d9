#pragma once

#include "Setting/SettingField.h"

#include <memory>

class SecretProtector;

// The stored form of the connection password: protected with a per-user key kept in the desktop
// keyring, or in a private key file when no keyring answers. A stored value that is not in the
// protected form is taken as the plain password. A protected value that cannot be read any more
// (the key is gone, the keyring locked or out of reach) is logged and reads as an empty password,
// so that the rest of the settings still load; it is never overwritten by that empty password:
// while the password stays empty, saving writes the stored text back as it was, and the key may
// answer again at the next start. A password the user enters replaces it.
class ProtectedPassword final : public SecretCodec
{
public:
    ProtectedPassword();
    ~ProtectedPassword() override;

    [[nodiscard]] QString encode(const QString &plain) override;
    [[nodiscard]] QString decode(const QString &stored) override;

    // Where the key lives when no keyring answers.
    [[nodiscard]] static QString KeyFileName();

private:
    std::unique_ptr<SecretProtector> m_protector;
    QString m_unreadable; // the stored text that could not be read, kept for saving
};
