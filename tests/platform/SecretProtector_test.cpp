/*
 * Checks that a secret turned into protected text can be read back, and that the key behind it
 * lives in a file which only its owner can access. The fixture hands out protector objects that
 * share nothing but the path of this key file: protect() creates the file when it is absent, and
 * unprotect() needs it to read a protected value. Failures arrive as an Exception whose message
 * tells the cause. Small helpers read the file's bytes and permission bits directly, so the tests
 * don't rely on the protector's own view of the file.
 */
#include "platform/Exception.h"
#include "platform/SecretProtector.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace {

// The tests run with the D-Bus session cut off, so the keyring never answers and the key goes to
// the key file. A long keyring timeout makes sure that falling back is quick because an unreachable
// keyring fails at once, not because the timeout ran out.
SecretProtector::Keyring testKeyring()
{
    SecretProtector::Keyring keyring;
    keyring.schema = QStringLiteral("org.example.Tests.SecretKey");
    keyring.attributes = {{QStringLiteral("purpose"), QStringLiteral("tests")}};
    keyring.label = QStringLiteral("test key");
    // Twelve times the 5,000 ms that the tests below allow, so a protector that waited for the
    // timeout would fail them.
    keyring.timeout = std::chrono::seconds(60);
    return keyring;
}

// Returns 0 when the file can't be examined, which equals none of the modes the tests expect.
mode_t fileMode(const QString &path)
{
    struct stat status = {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return 0;
    // Cuts off the file type bits: a regular file with mode 0100600 gives 0600.
    return status.st_mode & 07777;
}

// A file that can't be opened and an empty one both give an empty array, so callers compare the
// size or the content.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The message of the Exception that call throws; fails the test when it throws none.
QString errorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const Exception &e) {
        return e.message();
    }
    // ADD_FAILURE records the failure and carries on. FAIL would return without a value, which a
    // function returning QString can't do.
    ADD_FAILURE() << "no Exception was thrown";
    return {};
}

// Sets the umask for a scope and restores the previous one at its end, even when an assertion
// leaves the test early. The umask belongs to the whole process, so a value left behind would
// affect later tests; copying is disabled so that it is restored only once.
class UmaskGuard
{
public:
    explicit UmaskGuard(mode_t mask)
        : m_previous(::umask(mask))
    {
    }
    ~UmaskGuard() { ::umask(m_previous); }
    UmaskGuard(const UmaskGuard &) = delete;
    UmaskGuard &operator=(const UmaskGuard &) = delete;

private:
    mode_t m_previous;
};

class SecretProtectorTest : public IsolatedTest
{
protected:
    [[nodiscard]] QString keyFile() const
    {
        return stateHome() + QStringLiteral("/Maker/Program/secret.key");
    }
    // Each call builds a new object, which lets a test play a later run of the program that knows
    // only the key file.
    [[nodiscard]] SecretProtector protector() const { return SecretProtector(testKeyring(), keyFile()); }
};

TEST_F(SecretProtectorTest, secrets_round_trip_through_the_protected_form_without_reaching_the_log)
{
    // Capturing starts before the first protector exists, so messages about creating the key are
    // covered too.
    const LogCapture log;
    SecretProtector writer = protector();
    SecretProtector reader = protector(); // reads the key file the writer created
    // The fourth secret starts like a protected value. protect() must still treat it as plain
    // input and wrap it, otherwise reading it back would fail.
    const QStringList secrets = {QString(), QStringLiteral("sql"), QStringLiteral("pässwörd ÜÖ 密码 🔑"),
                                 QStringLiteral("$sbx1$file$looks protected but is the secret"),
                                 QString(5000, QLatin1Char('x'))};
    for (const QString &secret : secrets) {
        SCOPED_TRACE(secret.left(40).toStdString());
        const QString stored = writer.protect(secret);
        EXPECT_TRUE(SecretProtector::isProtected(stored));
        EXPECT_TRUE(stored.startsWith(QStringLiteral("$sbx1$file$"))) << stored.toStdString();
        // The reader was built before the key file existed, so it can't have loaded the key in its
        // constructor; it has to fetch it on first use.
        EXPECT_EQ(reader.unprotect(stored), secret);
        EXPECT_EQ(writer.unprotect(stored), secret);
        if (secret.size() > 5) { // a short one could occur in any log text
            EXPECT_FALSE(log.contains(secret));
        }
    }
    // The key is raw bytes, so the log is searched for its base64 form.
    EXPECT_FALSE(log.contains(QString::fromLatin1(fileBytes(keyFile()).toBase64())));
}

TEST_F(SecretProtectorTest, the_same_secret_protects_to_a_different_text_each_time_never_containing_it)
{
    SecretProtector p = protector();
    const QString secret = QStringLiteral("correct horse battery staple");
    const QString first = p.protect(secret);
    const QString second = p.protect(secret);
    // Equal results would let anyone who sees two stored values tell that they hold the same
    // secret.
    EXPECT_NE(first, second);
    for (const QString &stored : {first, second}) {
        EXPECT_FALSE(stored.contains(secret));
        EXPECT_FALSE(stored.contains(QStringLiteral("correct")));
    }
}

TEST_F(SecretProtectorTest, a_value_not_in_the_protected_form_is_taken_as_plain_text)
{
    SecretProtector p = protector();
    // Only the full prefix at the very start marks a protected value. These lack part of it, miss
    // the leading dollar sign or have a blank in front, so they come back unchanged.
    for (const QString &plain : {QString(), QStringLiteral("sql"), QStringLiteral("$sbx"),
                                 QStringLiteral("sbx1$file$AAAA"), QStringLiteral(" $sbx1$file$AAAA")}) {
        SCOPED_TRACE(plain.toStdString());
        EXPECT_FALSE(SecretProtector::isProtected(plain));
        EXPECT_EQ(p.unprotect(plain), plain);
    }
    EXPECT_FALSE(QFileInfo::exists(keyFile())) << "reading plain text needs no key";
}

TEST_F(SecretProtectorTest, the_key_file_is_created_owner_only_whatever_the_umask_and_then_reused)
{
    QString stored;
    {
        // A umask of 0 removes no permission bits, so the 0600 checked below has to come from the
        // code that creates the file.
        const UmaskGuard openUmask(0);
        QElapsedTimer clock;
        clock.start();
        stored = protector().protect(QStringLiteral("sql"));
        EXPECT_LT(clock.elapsed(), 5000) << "an unreachable keyring must fail at once";
    }
    ASSERT_TRUE(QFileInfo::exists(keyFile()));
    EXPECT_EQ(fileMode(keyFile()), static_cast<mode_t>(0600));
    const QByteArray key = fileBytes(keyFile());
    EXPECT_EQ(key.size(), 32);

    SecretProtector later = protector();
    EXPECT_EQ(later.unprotect(stored), QStringLiteral("sql"));
    EXPECT_EQ(protector().unprotect(later.protect(QStringLiteral("other"))), QStringLiteral("other"));
    EXPECT_EQ(fileBytes(keyFile()), key) << "an existing key file is never replaced";
}

TEST_F(SecretProtectorTest, a_key_file_that_others_can_read_is_made_owner_only)
{
    const QString stored = protector().protect(QStringLiteral("sql"));
    // 0644 lets group and others read the key. The next unprotect() must still succeed and narrow
    // the mode to 0600 by itself.
    ASSERT_EQ(::chmod(QFile::encodeName(keyFile()).constData(), 0644), 0);
    EXPECT_EQ(protector().unprotect(stored), QStringLiteral("sql"));
    EXPECT_EQ(fileMode(keyFile()), static_cast<mode_t>(0600));
}

TEST_F(SecretProtectorTest, a_protected_value_that_cannot_be_read_throws_a_message_that_says_why)
{
    const QString stored = protector().protect(QStringLiteral("sql"));
    // Base64 has no dollar sign, so the last one ends the prefix. For $sbx1$file$ it is at index
    // 10 and the payload starts at 11.
    const qsizetype payload = stored.lastIndexOf(QLatin1Char('$')) + 1;
    QString flipped = stored;
    // Swaps one base64 character for another valid one. The value still decodes, with a change
    // around byte 30 (40 characters of 6 bits), so the error must come from checking the content
    // and not from decoding.
    flipped[payload + 40] = flipped[payload + 40] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    const auto removeKeyFile = [this] { ASSERT_TRUE(QFile::remove(keyFile())); };

    struct Case
    {
        const char *name;
        std::function<void()> change; // done to the key file before reading
        QString value;
        QString expected;
    };
    // An empty change leaves the key file intact, so the fault lies in the value alone. The
    // truncated payload has 20 characters, which decode cleanly to 15 bytes, so it is the length
    // that gives it away.
    const std::vector<Case> cases = {
        {"altered", {}, flipped, QStringLiteral("altered")},
        {"truncated", {}, stored.left(payload + 20), QStringLiteral("damaged")},
        {"not base64", {}, stored.left(payload) + QStringLiteral("%%%%"), QStringLiteral("damaged")},
        {"unknown key store",
         {},
         QStringLiteral("$sbx1$vault$") + stored.mid(payload),
         QStringLiteral("damaged")},
        {"keyring not reachable",
         {},
         QStringLiteral("$sbx1$keyring$") + stored.mid(payload),
         QStringLiteral("keyring")},
        {"key file damaged", [this] { QFile::resize(keyFile(), 16); }, stored, QStringLiteral("damaged")},
        {"key file missing", removeKeyFile, stored, QStringLiteral("missing")},
        // A new protector creates a new key when the file is gone; the old value does not open with it.
        {"key replaced",
         [this, removeKeyFile] {
             // Protecting an empty secret is enough to have a new key file written. The message
             // must then differ from the one for an altered value, though in both cases the value
             // and the key don't match.
             removeKeyFile();
             (void)protector().protect({});
         },
         stored, QStringLiteral("another key")},
    };
    // Each round writes this key back before it applies its change, so a case that damages,
    // removes or replaces the file has no effect on the next one.
    const QByteArray key = fileBytes(keyFile());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(keyFile());
        QFile file(keyFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(key) == key.size());
        file.close();
        ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        if (c.change)
            c.change();

        QElapsedTimer clock;
        clock.start();
        const QString message = errorOf([&] { (void)protector().unprotect(c.value); });
        EXPECT_TRUE(message.contains(c.expected)) << message.toStdString();
        EXPECT_LT(clock.elapsed(), 5000);
    }
}

TEST_F(SecretProtectorTest, a_damaged_key_file_is_not_overwritten_by_protect)
{
    // No protector has run yet, so the folder of the key file has to be made here.
    QDir().mkpath(QFileInfo(keyFile()).absolutePath());
    QFile file(keyFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("short") == 5);
    file.close();
    ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));

    // The file holds 5 bytes where a key has 32. Replacing it would make every value protected
    // with the former key unreadable, so protect() must refuse, name the file and leave its
    // content alone.
    const QString message = errorOf([&] { (void)protector().protect(QStringLiteral("sql")); });
    EXPECT_TRUE(message.contains(keyFile())) << message.toStdString();
    EXPECT_EQ(fileBytes(keyFile()), QByteArray("short"));
}

} // namespace
