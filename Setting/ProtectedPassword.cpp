/*
 * Encodes and decodes secret settings through a SecretProtector, remembering per field what could
 * not be decoded. A failed decode leaves the stored text and the reason in two hashes, and the
 * next encode of that key decides whether the text is handed back or forgotten. The two hashes are
 * changed together, so a key is in both or in neither.
 */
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

QString ProtectedPassword::encode(const QString &key, const QString &plain, bool protect)
{
    const auto unreadable = m_unreadable.constFind(key);
    // Tested before protect is looked at: the kept text goes back as it was even when the caller
    // asks for no protection.
    if (plain.isEmpty() && unreadable != m_unreadable.cend())
        return *unreadable;
    // A new value ends the failed state, so clearing the field later really stores an empty value.
    m_unreadable.remove(key);
    m_whyUnreadable.remove(key);
    return protect ? m_protector->protect(plain) : plain;
}

QString ProtectedPassword::decode(const QString &key, const QString &stored)
{
    try {
        // Must come before the removals: if it throws, the catch block records the failure, and a
        // success wipes one left by an earlier decode.
        QString plain = m_protector->unprotect(stored);
        m_unreadable.remove(key);
        m_whyUnreadable.remove(key);
        return plain;
    } catch (const Exception &e) {
        Log().exception(
            QStringLiteral("The stored %1 cannot be read now: it is taken as empty and kept as stored").arg(key), e);
        m_unreadable.insert(key, stored);
        m_whyUnreadable.insert(key, e.message());
        return {};
    }
}
