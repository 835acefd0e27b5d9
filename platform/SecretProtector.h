#pragma once

#include <QList>
#include <QString>

#include <array>
#include <chrono>
#include <optional>
#include <utility>

// Protects a user secret (a password) so that it can be kept in a settings database without being
// readable there: libsodium's secretbox (XSalsa20-Poly1305) with a fresh random nonce per value and
// a 32-byte key.
//
// The key lives in the Secret Service (the desktop keyring, through libsecret) when one answers,
// otherwise in a per-user key file that only its owner can read (mode 0600). Each protected value
// records which of the two holds its key, so a value stays readable when the keyring comes or goes
// later. A keyring that is not reachable fails at once (it is not waited for); one that neither
// answers nor fails is given up after the keyring timeout.
//
// The protected form is a text: "$sbx1$" + "keyring" or "file" + "$" + base64(nonce || ciphertext).
// Any text that does not start with "$sbx1$" is taken as a secret kept in the clear (a value written
// before protection existed) and is returned unchanged by unprotect().
//
// Neither the secret nor the key is ever logged. Not thread-safe: use one object per thread.
class SecretProtector
{
public:
    // Where the key is looked up and stored in the keyring. An empty schema name means that no
    // keyring is used at all, only the key file.
    struct Keyring
    {
        QString schema;                                // e.g. "org.example.Program.SecretKey"
        QList<std::pair<QString, QString>> attributes; // name and value that identify the key item
        QString label;                                 // what keyring managers show for the item
        std::chrono::milliseconds timeout{10000};      // for a keyring that hangs (or an unlock prompt)
    };

    // keyFilePath is the key file used when no keyring answers. Nothing is read or created until the
    // first protect() or unprotect() that needs a key.
    SecretProtector(Keyring keyring, QString keyFilePath);
    ~SecretProtector();
    SecretProtector(const SecretProtector &) = delete;
    SecretProtector &operator=(const SecretProtector &) = delete;

    // Returns plain in the protected form, a different text on every call. Creates the key when
    // there is none yet: in the keyring when it answers, else in the key file (creating its folder).
    // Throws Exception when no key can be had (the key file cannot be created, is damaged or
    // belongs to another user).
    [[nodiscard]] QString protect(const QString &plain);

    // Returns the secret of a protected value, or stored itself when it is not in the protected
    // form. Throws Exception, with a message that says why, for a protected value whose key is not
    // available (keyring not reachable, key file missing) or that does not decrypt with it (another
    // key, or the text was altered).
    [[nodiscard]] QString unprotect(const QString &stored);

    // True when stored is in the protected form (whether or not it can be decrypted here).
    [[nodiscard]] static bool isProtected(const QString &stored);

    [[nodiscard]] const QString &keyFilePath() const { return m_keyFilePath; }

private:
    enum class Store { Keyring, File };
    using Key = std::array<unsigned char, 32>;

    // Wipes the key from memory when it goes.
    struct SecretKey
    {
        Key bytes{};
        ~SecretKey();
    };

    [[nodiscard]] const Key &keyForProtect(Store &store);
    [[nodiscard]] const Key &keyFromKeyring();
    [[nodiscard]] const Key &keyFromFile(bool create);
    [[nodiscard]] bool keyringEnabled() const { return !m_keyring.schema.isEmpty(); }

    Keyring m_keyring;
    QString m_keyFilePath;
    std::optional<SecretKey> m_keyringKey;
    std::optional<SecretKey> m_fileKey;
    QString m_keyringFailure; // why the keyring did not answer, once it has not
};
