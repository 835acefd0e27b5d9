#pragma once

#include "Setting/SettingField.h"

#include <memory>

class SecretProtector;

// The stored form of the connection password: protected with a per-user key kept in the desktop
// keyring, or in a private key file when no keyring answers. A stored value that is not in the
// protected form is taken as the plain password. A protected value that cannot be read any more
// (the key is gone) is logged and reads as an empty password, so that the rest of the settings
// still load and the user can enter the password again.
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
};
