/*
 * Works out which streaming attributes a connection still lacks. Recognise() turns a driver name
 * or library path into a Driver, MissingAttributes() walks that driver's table and returns the
 * pairs the caller's predicate does not report as set, and Sets() answers that question for a raw
 * connection string. No state is kept between calls, and a driver that is not recognised gets an
 * empty list.
 */
#include "platform/data/OdbcStreaming.h"

#include <QFileInfo>

namespace {

struct Attribute
{
    const char *key;
    const char *shortKey; // the driver's abbreviation, or null
    const char *value;
};

constexpr Attribute kSqliteOdbc[] = {{"StepAPI", nullptr, "1"}};
constexpr Attribute kPsqlOdbc[] = {{"UseDeclareFetch", "B6", "1"}, {"Fetch", "A7", "10000"}};

} // namespace

OdbcStreaming::Driver OdbcStreaming::Recognise(const QString &driverName, const QString &library)
{
    // A given library settles the matter: a file name that matches nothing yields Other without a
    // look at driverName.
    if (!library.isEmpty()) {
        const QString file = QFileInfo(library).fileName().toLower();
        if (file.contains(QLatin1String("sqlite3odbc")) || file.contains(QLatin1String("sqliteodbc")))
            return Driver::SqliteOdbc;
        if (file.contains(QLatin1String("psqlodbc")))
            return Driver::PsqlOdbc;
        return Driver::Other;
    }
    // Debian's names for them.
    if (driverName.compare(QLatin1String("SQLite3"), Qt::CaseInsensitive) == 0)
        return Driver::SqliteOdbc;
    if (driverName.compare(QLatin1String("PostgreSQL Unicode"), Qt::CaseInsensitive) == 0 ||
        driverName.compare(QLatin1String("PostgreSQL ANSI"), Qt::CaseInsensitive) == 0)
        return Driver::PsqlOdbc;
    return Driver::Other;
}

QStringList OdbcStreaming::MissingAttributes(Driver driver, const std::function<bool(const QString &)> &isSet)
{
    QStringList missing;
    const auto add = [&](const auto &attributes) {
        for (const Attribute &attribute : attributes) {
            const QString key = QString::fromLatin1(attribute.key);
            // An attribute reported under either spelling is skipped whatever its value: with only
            // A7 set, psqlODBC still gets UseDeclareFetch=1 but no Fetch.
            if (isSet(key) || (attribute.shortKey && isSet(QString::fromLatin1(attribute.shortKey))))
                continue;
            missing << key + QLatin1Char('=') + QString::fromLatin1(attribute.value);
        }
    };
    if (driver == Driver::SqliteOdbc)
        add(kSqliteOdbc);
    else if (driver == Driver::PsqlOdbc)
        add(kPsqlOdbc);
    return missing;
}

bool OdbcStreaming::Sets(const QString &connectionText, const QString &key)
{
    for (const QStringView pair : QStringView(connectionText).split(QLatin1Char(';'))) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        // Pieces without '=' (-1) or without a key (0) are passed over.
        if (equals > 0 && pair.left(equals).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
