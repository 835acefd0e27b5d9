/*
 * Encrypts texts with libsodium's secretbox under a 32-byte key kept in the desktop keyring,
 * reached through libsecret, or in a file of the user's. protect() gets its key from
 * keyForProtect(), which prefers the keyring and falls back to the file, and records the place in
 * the result; unprotect() reads that tag and asks that place only. A key once obtained is cached
 * in the object, and a keyring failure is remembered so that the keyring is not asked again.
 */
#include "platform/SecretProtector.h"

#include "platform/Exception.h"
#include "platform/PrivateFiles.h"
#include "platform/log/Logger.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <libsecret/secret.h>
#include <sodium.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A protected text is this prefix, a tag for the key's place, "$" and base64 data, as in
// "$sbx1$file$...". Changing the prefix or a tag makes texts already stored unreadable.
const QString protectedPrefix = QStringLiteral("$sbx1$");
const QString keyringTag = QStringLiteral("keyring");
const QString fileTag = QStringLiteral("file");
constexpr std::size_t keySize = crypto_secretbox_KEYBYTES;
constexpr std::size_t nonceSize = crypto_secretbox_NONCEBYTES;
constexpr std::size_t macSize = crypto_secretbox_MACBYTES;
// Key files and keyring items are accepted only at exactly this size, so another size would turn
// the existing ones away.
static_assert(keySize == 32);

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

unsigned char *bytes(QByteArray &array)
{
    return reinterpret_cast<unsigned char *>(array.data());
}

const unsigned char *bytes(const QByteArray &array)
{
    return reinterpret_cast<const unsigned char *>(array.constData());
}

// Best effort: QByteArray may have copied the bytes before, but this buffer at least does not
// keep them.
void wipe(QByteArray &array)
{
    // sodium_memzero() is not optimised away, as a plain memset() of a buffer that is not read
    // again may be.
    if (!array.isEmpty())
        sodium_memzero(array.data(), static_cast<std::size_t>(array.size()));
}

// ---- the keyring -------------------------------------------------------------------------------

struct GErrorFree
{
    void operator()(GError *error) const { g_error_free(error); }
};
struct SchemaUnref
{
    void operator()(SecretSchema *schema) const { secret_schema_unref(schema); }
};
struct HashTableUnref
{
    void operator()(GHashTable *table) const { g_hash_table_unref(table); }
};
struct ObjectUnref
{
    void operator()(gpointer object) const { g_object_unref(object); }
};
// secret_password_free() clears the text before releasing it, and it knows about non-pageable
// memory, which g_free() does not.
struct PasswordFree
{
    void operator()(gchar *password) const { secret_password_free(password); }
};

using ErrorPtr = std::unique_ptr<GError, GErrorFree>;
using PasswordPtr = std::unique_ptr<gchar, PasswordFree>;

// Cancels a keyring call that has neither answered nor failed within the timeout. A keyring that
// is not reachable at all fails by itself at once; this guards against one that hangs.
class CancelAfter
{
public:
    CancelAfter(GCancellable *cancellable, std::chrono::milliseconds timeout)
        : m_thread([this, cancellable, timeout] {
            std::unique_lock lock(m_mutex);
            // The predicate covers a guard that is finished before this thread first waits, as
            // well as spurious wakeups: in both cases m_done decides, not the notification.
            if (!m_finished.wait_for(lock, timeout, [this] { return m_done; })) {
                // Set before the cancel and under the lock, so that a caller whose call returns
                // because of the cancel sees true from timedOut().
                m_timedOut = true;
                g_cancellable_cancel(cancellable);
            }
        })
    {
    }
    ~CancelAfter()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_finished.notify_one();
        // After the join the thread can no longer touch the cancellable, which therefore has to
        // outlive this object.
        m_thread.join();
    }
    CancelAfter(const CancelAfter &) = delete;
    CancelAfter &operator=(const CancelAfter &) = delete;

    [[nodiscard]] bool timedOut()
    {
        std::lock_guard lock(m_mutex);
        return m_timedOut;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_finished;
    bool m_done = false;
    bool m_timedOut = false;
    std::thread m_thread; // last: starts once the members above exist
};

// The schema and attributes of the key item in the keyring, in the form libsecret takes.
class KeyringItem
{
public:
    explicit KeyringItem(const SecretProtector::Keyring &keyring)
    {
        std::unique_ptr<GHashTable, HashTableUnref> types(g_hash_table_new(g_str_hash, g_str_equal));
        m_attributes.reset(g_hash_table_new(g_str_hash, g_str_equal));
        m_texts.reserve(static_cast<std::size_t>(keyring.attributes.size()) * 2);
        for (const auto &[name, value] : keyring.attributes) {
            // The hash tables are made without copy or free functions and hold bare pointers.
            // m_texts must keep the texts alive, and being declared before m_attributes it is
            // destroyed after it.
            const char *n = m_texts.emplace_back(name.toUtf8()).constData();
            const char *v = m_texts.emplace_back(value.toUtf8()).constData();
            g_hash_table_insert(types.get(), const_cast<char *>(n),
                                GINT_TO_POINTER(SECRET_SCHEMA_ATTRIBUTE_STRING));
            g_hash_table_insert(m_attributes.get(), const_cast<char *>(n), const_cast<char *>(v));
        }
        // The schema takes its own copies of the names and types, so both the temporary name and
        // the types table may go when the constructor ends.
        m_schema.reset(
            secret_schema_newv(keyring.schema.toUtf8().constData(), SECRET_SCHEMA_NONE, types.get()));
    }

    [[nodiscard]] const SecretSchema *schema() const { return m_schema.get(); }
    [[nodiscard]] GHashTable *attributes() const { return m_attributes.get(); }

private:
    std::vector<QByteArray> m_texts; // the hash tables point into these
    std::unique_ptr<GHashTable, HashTableUnref> m_attributes;
    std::unique_ptr<SecretSchema, SchemaUnref> m_schema;
};

// The answer of lookUpKey() and storeKey() alike; from storeKey(), Found means that the key was
// stored. It starts as Failed, so an answer that was not filled in does not pass for a key.
struct KeyringAnswer
{
    enum class Outcome { Found, Missing, Failed } outcome = Outcome::Failed;
    QString failure; // why, when Failed
};

QString keyringFailure(const ErrorPtr &error, bool timedOut, std::chrono::milliseconds timeout)
{
    // Checked first, because a call cancelled by the timeout also reports an error, whose text
    // would only speak of a cancelled operation.
    if (timedOut)
        return QStringLiteral("the keyring did not answer within %1 ms").arg(timeout.count());
    return error ? QString::fromUtf8(error->message) : QStringLiteral("the keyring refused the request");
}

// Looks the key up; on Found, key holds it. A key item that is not a valid key counts as Failed.
KeyringAnswer lookUpKey(const SecretProtector::Keyring &keyring, std::array<unsigned char, keySize> &key)
{
    const KeyringItem item(keyring);
    std::unique_ptr<GCancellable, ObjectUnref> cancellable(g_cancellable_new());
    GError *rawError = nullptr;
    PasswordPtr password;
    bool timedOut = false;
    {
        // The guard's block covers just the call. Its end stops the thread, so no cancel can come
        // after it.
        CancelAfter guard(cancellable.get(), keyring.timeout);
        // The non-pageable variant returns the text in memory that is kept out of swap.
        password.reset(secret_password_lookupv_nonpageable_sync(item.schema(), item.attributes(),
                                                                cancellable.get(), &rawError));
        timedOut = guard.timedOut();
    }
    const ErrorPtr error(rawError);
    // A timeout counts as a failure even if a password arrived at the last moment.
    if (error || timedOut)
        return {KeyringAnswer::Outcome::Failed, keyringFailure(error, timedOut, keyring.timeout)};
    // No password and no error means that no item matches the attributes.
    if (!password)
        return {KeyringAnswer::Outcome::Missing, {}};

    std::size_t length = 0;
    const std::size_t textLength = std::strlen(password.get());
    // The item must be the base64 form of exactly 32 bytes, 44 characters with padding. No
    // characters are skipped, and without an end pointer trailing text is an error too. A shorter
    // valid text decodes but fails the length check. The key is wiped because a failed decoding
    // may have filled part of it.
    if (sodium_base642bin(key.data(), key.size(), password.get(), textLength, nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        length != key.size()) {
        sodium_memzero(key.data(), key.size());
        return {KeyringAnswer::Outcome::Failed, QStringLiteral("the key item in the keyring is damaged")};
    }
    return {KeyringAnswer::Outcome::Found, {}};
}

KeyringAnswer storeKey(const SecretProtector::Keyring &keyring, const std::array<unsigned char, keySize> &key)
{
    const KeyringItem item(keyring);
    std::unique_ptr<GCancellable, ObjectUnref> cancellable(g_cancellable_new());
    // 44 characters and the terminating zero.
    std::array<char, sodium_base64_ENCODED_LEN(keySize, sodium_base64_VARIANT_ORIGINAL)> text{};
    sodium_bin2base64(text.data(), text.size(), key.data(), key.size(), sodium_base64_VARIANT_ORIGINAL);
    GError *rawError = nullptr;
    gboolean stored = FALSE;
    bool timedOut = false;
    {
        CancelAfter guard(cancellable.get(), keyring.timeout);
        stored = secret_password_storev_sync(item.schema(), item.attributes(), SECRET_COLLECTION_DEFAULT,
                                             keyring.label.toUtf8().constData(), text.data(),
                                             cancellable.get(), &rawError);
        timedOut = guard.timedOut();
    }
    // Wiped ahead of the checks, so that success and failure are both covered.
    sodium_memzero(text.data(), text.size());
    const ErrorPtr error(rawError);
    if (!stored || error || timedOut)
        return {KeyringAnswer::Outcome::Failed, keyringFailure(error, timedOut, keyring.timeout)};
    return {KeyringAnswer::Outcome::Found, {}};
}

// ---- the key file ------------------------------------------------------------------------------

class FileDescriptor
{
public:
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    {
    }
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    [[nodiscard]] int get() const { return m_fd; }
    [[nodiscard]] bool isValid() const { return m_fd >= 0; }

    // Closes now, so that a failing close (a full disk) can be reported.
    [[nodiscard]] bool close()
    {
        const int fd = m_fd;
        // Given up before the close, even one that fails: a second close in the destructor could
        // hit another file that has been given the same number.
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};


// Reads the key file. Returns false when the file does not exist; throws for a file that cannot be
// trusted or read. A file of ours that others may read is made owner-only: refusing it would lock
// the user out of every stored secret, and the key was never meant to be shared.
bool readKeyFile(const QString &path, std::array<unsigned char, keySize> &key)
{
    const QByteArray name = QFile::encodeName(path);
    // O_NOFOLLOW makes a symbolic link at the end of the path fail with ELOOP, O_CLOEXEC keeps the
    // descriptor out of programs started later, and O_NOCTTY keeps a terminal from becoming the
    // controlling one.
    FileDescriptor fd(::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY));
    if (!fd.isValid()) {
        // Saved at once, as later calls may change errno.
        const int error = errno;
        if (error == ENOENT)
            return false;
        if (error == ELOOP)
            throw Exception(QStringLiteral("The key file %1 is a symbolic link; it is not used.").arg(path));
        throw Exception(QStringLiteral("Cannot read the key file %1: %2").arg(path, systemError(error)));
    }
    struct stat status = {};
    // The checks look at the open descriptor rather than the path, so they concern the very file
    // that is read below even if the path is replaced meanwhile.
    if (::fstat(fd.get(), &status) != 0)
        throw Exception(QStringLiteral("Cannot read the key file %1: %2").arg(path, systemError(errno)));
    if (!S_ISREG(status.st_mode))
        throw Exception(QStringLiteral("The key file %1 is not a regular file; it is not used.").arg(path));
    if (status.st_uid != ::geteuid())
        throw Exception(QStringLiteral("The key file %1 belongs to another user; it is not used.").arg(path));
    // Mode 0644 has group and other bits and is narrowed to 0600; 0400 has none and stays as it
    // is.
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        if (::fchmod(fd.get(), S_IRUSR | S_IWUSR) != 0)
            throw Exception(QStringLiteral("The key file %1 can be read by other users and its permissions "
                                           "cannot be changed: %2")
                                .arg(path, systemError(errno)));
        Log().message(
            QStringLiteral("The key file %1 could be read by other users; it is now readable by its "
                           "owner only.")
                .arg(path));
    }
    if (status.st_size != static_cast<off_t>(keySize))
        throw Exception(QStringLiteral("The key file %1 is damaged: it does not hold a key.").arg(path));

    std::size_t done = 0;
    // read() may deliver less than asked for or be interrupted, so the loop goes on until the key
    // is full. A count of 0 means the file became shorter after the size check; it sets no errno,
    // so EIO is reported instead.
    while (done < key.size()) {
        const ssize_t count = ::read(fd.get(), key.data() + done, key.size() - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            const int error = count < 0 ? errno : EIO;
            sodium_memzero(key.data(), key.size());
            throw Exception(QStringLiteral("Cannot read the key file %1: %2").arg(path, systemError(error)));
        }
        done += static_cast<std::size_t>(count);
    }
    return true;
}

// Writes a new key to a private temporary file beside the key file (created with O_EXCL and mode
// 0600 by mkostemp) and links it into place, so the key file never exists half written or with a
// wider mode. When another process created the key file first, its key is read and used instead.
void createKeyFile(const QString &path, std::array<unsigned char, keySize> &key)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!PrivateFiles::makePath(folder))
        throw Exception(QStringLiteral("Cannot create the folder %1 for the key file.").arg(folder));

    // mkostemp() replaces the X's in place, so this array holds the real name afterwards. The file
    // has to be beside the key file because link() does not work across file systems.
    QByteArray temporaryName = QFile::encodeName(path) + ".XXXXXX";
    FileDescriptor fd(::mkostemp(temporaryName.data(), O_CLOEXEC));
    if (!fd.isValid())
        throw Exception(QStringLiteral("Cannot create the key file %1: %2").arg(path, systemError(errno)));
    // The key file itself becomes a second link to the temporary file; this name goes on every path.
    const auto removeTemporary = qScopeGuard([&temporaryName] { ::unlink(temporaryName.constData()); });

    randombytes_buf(key.data(), key.size());
    std::size_t done = 0;
    while (done < key.size()) {
        const ssize_t count = ::write(fd.get(), key.data() + done, key.size() - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            const int error = count < 0 ? errno : EIO;
            throw Exception(QStringLiteral("Cannot write the key file %1: %2").arg(path, systemError(error)));
        }
        done += static_cast<std::size_t>(count);
    }
    // The data must be on disk before the key file's name refers to it; otherwise a crash could
    // leave that name with an empty file. Closing here reports errors that come only with the
    // close.
    if (::fsync(fd.get()) != 0 || !fd.close())
        throw Exception(QStringLiteral("Cannot write the key file %1: %2").arg(path, systemError(errno)));

    // link() fails when the name exists, whereas rename() would replace a key that another process
    // may already have used for its secrets.
    if (::link(temporaryName.constData(), QFile::encodeName(path).constData()) != 0) {
        const int error = errno;
        // Reading overwrites the new key with the one in the file. If that file has vanished
        // again, readKeyFile() returns false and the error below is thrown.
        if (error == EEXIST && readKeyFile(path, key))
            return;
        throw Exception(QStringLiteral("Cannot create the key file %1: %2").arg(path, systemError(error)));
    }
    Log().message(
        QStringLiteral("A new key for protected secrets was created in the key file %1.").arg(path));
}

} // namespace

SecretProtector::SecretKey::~SecretKey()
{
    // Clears local keys on the way out of a method too, exceptions included.
    sodium_memzero(bytes.data(), bytes.size());
}

SecretProtector::SecretProtector(Keyring keyring, QString keyFilePath)
    : m_keyring(std::move(keyring))
    , m_keyFilePath(std::move(keyFilePath))
{
    // A positive result only means that the library was initialised before. This has to precede
    // the other libsodium calls.
    if (sodium_init() < 0)
        throw Exception(QStringLiteral("The cryptography library cannot be initialised."));
}

SecretProtector::~SecretProtector() = default;

bool SecretProtector::isProtected(const QString &stored)
{
    // Looks at the prefix only; whether the rest is well formed shows in unprotect().
    return stored.startsWith(protectedPrefix);
}

QString SecretProtector::protect(const QString &plain)
{
    Store store = Store::File;
    const Key &key = keyForProtect(store);

    QByteArray message = plain.toUtf8();
    const auto messageSize = static_cast<std::size_t>(message.size());
    // The box holds the nonce (24 bytes), the authentication tag (16) and the ciphertext, which is
    // as long as the message. "abc" gives 43 bytes, or 60 characters of base64; an empty text
    // still gives 40 bytes.
    QByteArray box(static_cast<qsizetype>(nonceSize + macSize + messageSize), Qt::Uninitialized);
    // A nonce must not repeat under the same key. A fresh random one for each call also makes the
    // same text come out differently each time.
    randombytes_buf(bytes(box), nonceSize);
    crypto_secretbox_easy(bytes(box) + nonceSize, bytes(message), messageSize, bytes(box), key.data());
    wipe(message);

    return protectedPrefix + (store == Store::Keyring ? keyringTag : fileTag) + QLatin1Char('$') +
           QString::fromLatin1(box.toBase64());
}

QString SecretProtector::unprotect(const QString &stored)
{
    // A text without the prefix comes back unchanged, so callers can pass either kind.
    if (!isProtected(stored))
        return stored;

    // The search starts behind the prefix, which itself contains "$". In "$sbx1$file$..." the
    // prefix takes 6 characters and the next "$" is at 10, so the tag is the 4 characters "file".
    const qsizetype tagEnd = stored.indexOf(QLatin1Char('$'), protectedPrefix.size());
    const QString tag =
        tagEnd < 0 ? QString() : stored.mid(protectedPrefix.size(), tagEnd - protectedPrefix.size());
    if (tag != keyringTag && tag != fileTag)
        throw Exception(
            QStringLiteral("The protected secret is damaged: it does not say where its key is kept."));
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(tagEnd + 1).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    // The minimum of 40 bytes also keeps the unsigned subtractions below from wrapping around.
    if (!decoded || static_cast<std::size_t>(decoded.decoded.size()) < nonceSize + macSize)
        throw Exception(QStringLiteral("The protected secret is damaged: it is not in the protected form."));
    const QByteArray &box = decoded.decoded;

    // No key file is created here: a new key could not open an existing secret.
    const Key &key = tag == keyringTag ? keyFromKeyring() : keyFromFile(false);
    // What follows the nonce, authentication tag included: 43 decoded bytes leave 19, and the
    // message gets 3.
    const std::size_t boxSize = static_cast<std::size_t>(box.size()) - nonceSize;
    QByteArray message(static_cast<qsizetype>(boxSize - macSize), Qt::Uninitialized);
    // Checks the authentication tag before it decrypts, so a different key or a single changed
    // byte fails here rather than giving garbled text.
    const bool opened = crypto_secretbox_open_easy(bytes(message), bytes(box) + nonceSize, boxSize,
                                                   bytes(box), key.data()) == 0;
    if (!opened)
        throw Exception(
            QStringLiteral("The protected secret cannot be decrypted: it was protected with another "
                           "key, or it was altered."));
    QString plain = QString::fromUtf8(message);
    wipe(message);
    return plain;
}

const SecretProtector::Key &SecretProtector::keyForProtect(Store &store)
{
    // A remembered failure leads straight to the key file, which spares later calls the wait for a
    // keyring that hangs.
    if (keyringEnabled() && m_keyringFailure.isEmpty()) {
        if (m_keyringKey) {
            store = Store::Keyring;
            return m_keyringKey->bytes;
        }
        SecretKey key;
        KeyringAnswer answer = lookUpKey(m_keyring, key.bytes);
        // Only a lookup that found nothing creates a key. After a failed one an item may still
        // exist, and storing could replace it.
        if (answer.outcome == KeyringAnswer::Outcome::Missing) {
            randombytes_buf(key.bytes.data(), key.bytes.size());
            answer = storeKey(m_keyring, key.bytes);
            if (answer.outcome == KeyringAnswer::Outcome::Found)
                Log().message(QStringLiteral("A new key for protected secrets was stored in the keyring."));
        }
        // A new key counts only once it is stored; otherwise secrets would be protected with a key
        // that is lost when the program ends.
        if (answer.outcome == KeyringAnswer::Outcome::Found) {
            m_keyringKey.emplace().bytes = key.bytes;
            store = Store::Keyring;
            return m_keyringKey->bytes;
        }
        m_keyringFailure = answer.failure;
        Log().message(QStringLiteral("The keyring is not available (%1); the key file %2 is used.")
                          .arg(m_keyringFailure, m_keyFilePath));
    }
    store = Store::File;
    return keyFromFile(true);
}

// Does not fall back to the key file, whose key is a different one, and does not create a key.
// Each way of not getting the key throws with its own cause.
const SecretProtector::Key &SecretProtector::keyFromKeyring()
{
    if (m_keyringKey)
        return m_keyringKey->bytes;
    const QString cause =
        QStringLiteral("The protected secret cannot be decrypted: its key is kept in the keyring, ");
    if (!keyringEnabled())
        throw Exception(cause + QStringLiteral("and no keyring is used here."));
    if (!m_keyringFailure.isEmpty())
        throw Exception(cause + QStringLiteral("which is not available: %1.").arg(m_keyringFailure));

    SecretKey key;
    const KeyringAnswer answer = lookUpKey(m_keyring, key.bytes);
    switch (answer.outcome) {
    case KeyringAnswer::Outcome::Found:
        m_keyringKey.emplace().bytes = key.bytes;
        return m_keyringKey->bytes;
    case KeyringAnswer::Outcome::Missing:
        // Not remembered as a failure: the next call looks again, and protect() may still store a
        // new key.
        throw Exception(cause + QStringLiteral("and the keyring no longer holds it."));
    case KeyringAnswer::Outcome::Failed:
        break;
    }
    // Shared with keyForProtect(), so from here on protect() uses the key file.
    m_keyringFailure = answer.failure;
    throw Exception(cause + QStringLiteral("which is not available: %1.").arg(m_keyringFailure));
}

const SecretProtector::Key &SecretProtector::keyFromFile(bool create)
{
    if (m_fileKey)
        return m_fileKey->bytes;
    SecretKey key;
    if (!readKeyFile(m_keyFilePath, key.bytes)) {
        if (!create)
            throw Exception(
                QStringLiteral("The protected secret cannot be decrypted: its key file %1 is missing.")
                    .arg(m_keyFilePath));
        // Afterwards the key is the one in the file, which may be another process's rather than
        // the one generated here.
        createKeyFile(m_keyFilePath, key.bytes);
    }
    // Cached only after success, so a call that threw leaves the next one free to try the file
    // again.
    m_fileKey.emplace().bytes = key.bytes;
    return m_fileKey->bytes;
}
