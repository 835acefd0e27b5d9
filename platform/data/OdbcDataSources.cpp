#include "platform/data/OdbcDataSources.h"

#include "platform/data/DataError.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace {

const char *const dataSourcesSection = "ODBC Data Sources";

// Longest section, key or value unixODBC's ini reader keeps (INI_MAX_LINE), plus its terminator.
constexpr int iniTextSize = 1001;

std::mutex &configModeMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Switches the installer API to the system data sources and back, on every path.
class SystemConfigMode
{
public:
    SystemConfigMode()
        : m_lock(configModeMutex())
    {
        if (!SQLGetConfigMode(&m_previous))
            m_previous = ODBC_BOTH_DSN;
        SQLSetConfigMode(ODBC_SYSTEM_DSN);
    }
    ~SystemConfigMode() { SQLSetConfigMode(m_previous); }
    SystemConfigMode(const SystemConfigMode &) = delete;
    SystemConfigMode &operator=(const SystemConfigMode &) = delete;

private:
    std::lock_guard<std::mutex> m_lock;
    UWORD m_previous = ODBC_BOTH_DSN;
};

// The odbc.ini to read, as the name to hand to SQLGetPrivateProfileString. unixODBC reads ODBCSYSINI
// once per process and keeps that folder; an absolute path makes it use the folder set now. An
// empty result means that the file does not exist (unixODBC would create an empty one).
QByteArray systemIniFile()
{
    const QString folder = qEnvironmentVariable("ODBCSYSINI");
    if (folder.isEmpty())
        return QByteArrayLiteral("odbc.ini"); // the driver manager's compiled-in folder, in system mode
    const QString path = QFileInfo(folder + QStringLiteral("/odbc.ini")).absoluteFilePath();
    if (!QFileInfo::exists(path))
        return {};
    return QFile::encodeName(path);
}

// A default that no earlier call used: unixODBC answers a repeated request (same file name, section,
// key and default) from a cache for 20 seconds, which would hide a changed file; a new default
// never matches a cached request. It doubles as the marker of a missing key: a value made of a
// control character and a number is not one that people or tools write into odbc.ini.
QByteArray freshDefault()
{
    static std::atomic<unsigned long long> counter{0};
    return "\x01" + QByteArray::number(++counter);
}

QString readValue(const QString &section, const QString &key)
{
    const QByteArray file = systemIniFile();
    if (file.isEmpty() || section.isEmpty() || key.isEmpty())
        return {};
    const QByteArray sectionName = section.toUtf8();
    const QByteArray keyName = key.toUtf8();
    const QByteArray missing = freshDefault();
    std::vector<char> buffer(iniTextSize + 1, '\0');

    const SystemConfigMode mode;
    const int length =
        SQLGetPrivateProfileString(sectionName.constData(), keyName.constData(), missing.constData(),
                                   buffer.data(), static_cast<int>(buffer.size()), file.constData());
    if (length < 0 || std::strcmp(buffer.data(), missing.constData()) == 0)
        return {};
    return QString::fromUtf8(buffer.data());
}

// The key names of a section. unixODBC writes them one after another, each ending in a zero byte,
// and stops silently when the buffer is full, so the buffer grows until the last name plainly fit.
QStringList readKeys(const QString &section)
{
    const QByteArray file = systemIniFile();
    if (file.isEmpty())
        return {};
    const QByteArray sectionName = section.toUtf8();
    for (std::size_t size = 16 * 1024;; size *= 2) {
        std::vector<char> buffer(size, '\0');
        {
            const SystemConfigMode mode;
            if (SQLGetPrivateProfileString(sectionName.constData(), nullptr, "", buffer.data(),
                                           static_cast<int>(buffer.size()), file.constData()) < 0)
                return {};
        }
        QStringList names;
        std::size_t used = 0;
        while (used < buffer.size() && buffer[used] != '\0') {
            const std::size_t length = ::strnlen(buffer.data() + used, buffer.size() - used);
            names << QString::fromUtf8(buffer.data() + used, static_cast<qsizetype>(length));
            used += length + 1;
        }
        if (used + iniTextSize + 1 < buffer.size())
            return names;
    }
}

struct EnvironmentFree
{
    void operator()(SQLHENV environment) const { SQLFreeHandle(SQL_HANDLE_ENV, environment); }
};
using EnvironmentHandle = std::unique_ptr<void, EnvironmentFree>;

// Throws the driver manager's first diagnostic record for the environment, or says which call
// failed when there is none (a failed allocation has no handle to ask).
[[noreturn]] void throwDriverManagerError(SQLHENV environment, SQLRETURN result, const char *call)
{
    SQLCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
    SQLCHAR text[SQL_MAX_MESSAGE_LENGTH] = {};
    SQLINTEGER nativeCode = 0;
    SQLSMALLINT textLength = 0;
    if (environment && SQL_SUCCEEDED(SQLGetDiagRec(SQL_HANDLE_ENV, environment, 1, state, &nativeCode, text,
                                                   sizeof text, &textLength)))
        throw DataError(QString::fromUtf8(reinterpret_cast<const char *>(text)),
                        QString::fromLatin1(reinterpret_cast<const char *>(state)),
                        static_cast<int>(nativeCode));
    throw DataError(QStringLiteral("The ODBC driver manager failed: %1 returned %2.")
                        .arg(QString::fromLatin1(call))
                        .arg(result));
}

// An ODBC 3 environment of the driver manager's, for SQLDrivers.
EnvironmentHandle OdbcEnvironment()
{
    SQLHENV rawEnvironment = SQL_NULL_HENV;
    SQLRETURN result = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &rawEnvironment);
    if (!SQL_SUCCEEDED(result))
        throwDriverManagerError(SQL_NULL_HENV, result, "SQLAllocHandle");
    EnvironmentHandle environment(rawEnvironment);
    result = SQLSetEnvAttr(environment.get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!SQL_SUCCEEDED(result))
        throwDriverManagerError(environment.get(), result, "SQLSetEnvAttr");
    return environment;
}

} // namespace

QString OdbcDataSources::dataSourceDriver(const QString &dsn)
{
    return readValue(QString::fromLatin1(dataSourcesSection), dsn);
}

QString OdbcDataSources::value(const QString &dsn, const QString &key)
{
    return readValue(dsn, key);
}

QStringList OdbcDataSources::dataSourceNames()
{
    return readKeys(QString::fromLatin1(dataSourcesSection));
}

QStringList OdbcDataSources::installedDrivers()
{
    const EnvironmentHandle environment = OdbcEnvironment();
    SQLRETURN result = SQL_SUCCESS;

    QStringList names;
    std::vector<SQLCHAR> name(iniTextSize + 1);
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT attributesLength = 0;
    for (SQLUSMALLINT direction = SQL_FETCH_FIRST;; direction = SQL_FETCH_NEXT) {
        result = SQLDrivers(environment.get(), direction, name.data(), static_cast<SQLSMALLINT>(name.size()),
                            &nameLength, nullptr, 0, &attributesLength);
        if (result == SQL_NO_DATA)
            return names;
        if (!SQL_SUCCEEDED(result))
            throwDriverManagerError(environment.get(), result, "SQLDrivers");
        names << QString::fromUtf8(reinterpret_cast<const char *>(name.data()));
    }
}

QString OdbcDataSources::driverLibrary(const QString &driverName)
{
    const EnvironmentHandle environment = OdbcEnvironment();
    SQLRETURN result = SQL_SUCCESS;

    std::vector<SQLCHAR> name(iniTextSize + 1);
    // "key=value" pairs, each ended by a NUL, the list by another.
    std::vector<SQLCHAR> attributes(8 * iniTextSize);
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT attributesLength = 0;
    for (SQLUSMALLINT direction = SQL_FETCH_FIRST;; direction = SQL_FETCH_NEXT) {
        result = SQLDrivers(environment.get(), direction, name.data(), static_cast<SQLSMALLINT>(name.size()),
                            &nameLength, attributes.data(), static_cast<SQLSMALLINT>(attributes.size()),
                            &attributesLength);
        if (result == SQL_NO_DATA)
            return {};
        if (!SQL_SUCCEEDED(result))
            throwDriverManagerError(environment.get(), result, "SQLDrivers");
        if (QString::fromUtf8(reinterpret_cast<const char *>(name.data()))
                .compare(driverName, Qt::CaseInsensitive) != 0)
            continue;
        const auto *text = reinterpret_cast<const char *>(attributes.data());
        const char *const end =
            text + std::min<std::size_t>(attributes.size(), static_cast<std::size_t>(attributesLength));
        while (text < end && *text) {
            const QString pair = QString::fromUtf8(text);
            const qsizetype equals = pair.indexOf(QLatin1Char('='));
            if (equals > 0 &&
                pair.left(equals).trimmed().compare(QLatin1String("Driver"), Qt::CaseInsensitive) == 0)
                return pair.mid(equals + 1).trimmed();
            text += std::strlen(text) + 1;
        }
        return {};
    }
}
