#include "Setting/ProtectedPassword.h"

#include "platform/KnownFolders.h"
#include "platform/SecretProtector.h"
#include "platform/log/Logger.h"
#include "system/VersionInfo.h"

ProtectedPassword::ProtectedPassword()
{
    SecretProtector::Keyring keyring;
    keyring.schema = QStringLiteral("com.veltrano.Quillon.SettingsKey");
    keyring.attributes = {{QStringLiteral("application"), QStringLiteral("quillon")},
                          {QStringLiteral("purpose"), QStringLiteral("settings-key")}};
    keyring.label = GetProductTitle() + QStringLiteral(" settings key");
    m_protector = std::make_unique<SecretProtector>(keyring, KeyFileName());
}

ProtectedPassword::~ProtectedPassword() = default;

QString ProtectedPassword::KeyFileName()
{
    return KnownFolders::userState() + QStringLiteral("/Veltrano/") + GetProductTitle() + QStringLiteral("/settings.key");
}

QString ProtectedPassword::encode(const QString &plain)
{
    if (plain.isEmpty() && !m_unreadable.isEmpty())
        return m_unreadable;
    m_unreadable.clear();
    return m_protector->protect(plain);
}

QString ProtectedPassword::decode(const QString &stored)
{
    try {
        QString plain = m_protector->unprotect(stored);
        m_unreadable.clear();
        return plain;
    } catch (const Exception &e) {
        Log().exception(QStringLiteral("The stored password cannot be read now: it is taken as empty and kept as stored"), e);
        m_unreadable = stored;
        return {};
    }
}
