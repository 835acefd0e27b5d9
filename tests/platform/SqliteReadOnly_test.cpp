/*
 * Builds a small SQLite file with the raw C API, then opens it through Connection and Query to
 * show which operations an OpenMode of ReadOnly allows and which it refuses. MakeFile closes its
 * own handle before OpenConnection opens the same path, so the two never hold the file together.
 * Digest and the modification time are taken before a session and compared after its close. The
 * fixture has one Connection that is opened several times, so the parameters are cleared between
 * rounds to keep one round's OpenMode out of the next.
 */
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/Query.h"
#include "platform/data/ResultSet.h"
#include "tests/support/TestEnvironment.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace {

class SqliteReadOnly : public IsolatedTest
{
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        m_file = home() + "/kept.sqlite";
    }

    // A database of one table t (x INTEGER) with rows 1 and 2, in the journal mode given, closed
    // again, its modification time set back by a day so that any write shows.
    void MakeFile(const char *journalMode)
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(m_file.toUtf8().constData(), &db), SQLITE_OK);
        // The journal mode is set before the table exists. WAL is recorded in the file itself, so
        // a later connection finds it without asking for it.
        const QByteArray sql = QByteArray("PRAGMA journal_mode=") + journalMode +
                               "; CREATE TABLE t (x INTEGER); INSERT INTO t VALUES (1), (2)";
        // EXPECT, not ASSERT: a failure here must still reach sqlite3_close, or the handle would
        // stay open.
        EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        // Closing the last connection in WAL mode moves the log into the main file, so the digest
        // taken later covers the table and its rows.
        sqlite3_close(db);
        QFile file(m_file);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            file.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
    }

    // A null openMode leaves the parameter out altogether, while an empty string is passed on as a
    // value; the tests tell the two apart.
    void OpenConnection(const QString &openMode)
    {
        m_connection.setDriverId("SQLite");
        m_connection.params().add("Database", m_file);
        if (!openMode.isNull())
            m_connection.params().add("OpenMode", openMode);
        m_connection.open();
    }

    // A function that returns a value cannot use ASSERT, so a failed open is recorded and the
    // digest of no data is returned.
    [[nodiscard]] QByteArray Digest() const
    {
        QFile file(m_file);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }

    QString m_file;
    Connection m_connection;
};

// Connect, reads, refused writes of every kind (the layer begins a transaction before a change)
// and close leave the main file's bytes and modification time as they were, in both journal modes.
TEST_F(SqliteReadOnly, reads_refused_writes_and_close_leave_the_file_untouched)
{
    for (const char *journalMode : {"DELETE", "WAL"}) {
        SCOPED_TRACE(journalMode);
        // The second round needs a new file, as CREATE TABLE t would fail where t already exists.
        QFile::remove(m_file);
        MakeFile(journalMode);
        const QByteArray before = Digest();
        const QDateTime modified = QFileInfo(m_file).lastModified();

        OpenConnection("ReadOnly");
        EXPECT_TRUE(m_connection.readOnly());
        Query query(&m_connection);
        query.setSql("SELECT sum(x) FROM t");
        EXPECT_EQ(query.open().integer(0, 0), 3);

        // The second text starts with a SELECT and the fourth with a WITH, so a check of the first
        // word alone would miss both.
        for (const char *write : {"INSERT INTO t VALUES (3)", "SELECT 1; DELETE FROM t", "CREATE TABLE u (y)",
                                  "WITH n AS (SELECT 1) UPDATE t SET x = 5"}) {
            SCOPED_TRACE(write);
            query.setSql(write);
            try {
                query.execute();
                ADD_FAILURE() << "the write was not refused";
            } catch (const DataError &e) {
                EXPECT_EQ(e.message(),
                          "The database was opened read-only: attempt to write a readonly database");
                EXPECT_EQ(e.kind(), DataError::Kind::Other);
            }
            // A transaction left open by a refused write would carry over into the next statement.
            EXPECT_FALSE(m_connection.inTransaction());
        }
        query.setSql("SELECT count(*) FROM t");
        EXPECT_EQ(query.open().integer(0, 0), 2) << "the session still reads";
        query.close();
        m_connection.close();
        m_connection.params().clear();

        // Compared only after close, because closing is when a WAL database may write its log back
        // into the main file.
        EXPECT_EQ(Digest(), before);
        EXPECT_EQ(QFileInfo(m_file).lastModified(), modified);
    }
}

// Only "ReadOnly", in any letter case, opens read-only; any other value, or none, reads and writes.
TEST_F(SqliteReadOnly, only_the_read_only_mode_refuses_writes)
{
    MakeFile("DELETE");
    const struct
    {
        QString mode;
        bool readOnly;
    } cases[] = {{"ReadOnly", true}, {"readonly", true},   {"READONLY", true},   {QString(), false},
                 {"", false},        {"ReadWrite", false}, {"Read Only", false}, {"1", false}};
    for (const auto &c : cases) {
        // A null and an empty mode would both print as nothing, so the null one gets a label.
        SCOPED_TRACE(c.mode.isNull() ? std::string("(none)") : c.mode.toStdString());
        OpenConnection(c.mode);
        EXPECT_EQ(m_connection.readOnly(), c.readOnly);
        Query query(&m_connection);
        query.setSql("INSERT INTO t VALUES (9)");
        if (c.readOnly) {
            EXPECT_THROW(query.execute(), DataError);
        } else {
            EXPECT_NO_THROW(query.execute());
            // The insert is never committed, so each case starts from the same two rows.
            m_connection.rollback();
        }
        m_connection.close();
        m_connection.params().clear();
    }
    EXPECT_FALSE(m_connection.readOnly()) << "a closed connection is not read-only";
}

// Read-write opening creates a missing file; read-only opening of one fails and creates nothing.
TEST_F(SqliteReadOnly, a_missing_file_is_not_created_for_reading)
{
    try {
        OpenConnection("ReadOnly");
        FAIL() << "a missing file opened read-only";
    } catch (const DataError &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Cannot open %1 read-only: the file does not exist").arg(m_file));
    }
    EXPECT_FALSE(m_connection.isOpen());
    EXPECT_FALSE(QFileInfo::exists(m_file));

    // OpenConnection(QString()) adds no OpenMode and so would not replace the ReadOnly value given
    // above.
    m_connection.params().clear();
    OpenConnection(QString());
    EXPECT_TRUE(QFileInfo::exists(m_file));
    EXPECT_FALSE(m_connection.readOnly());
}

} // namespace
