/*
 * Describes a connection in words by combining what the driver reports with the parameters it was
 * opened with. Of() takes a snapshot of both, so the text methods work on stored copies and do not
 * go back to the connection. Text() builds the short line from the kind, the known names and the
 * read-only mark, while Details() gives the longer form. Kind None stands for not connected, and
 * both test for it first.
 */
#include "database/DataSourceDescription.h"

#include "database/DMDatabase.h"
#include "platform/data/DataError.h"
#include "platform/log/Logger.h"

#include <QFileInfo>

#include <utility>

namespace {

// Blank text counts as missing and the chosen value is trimmed: "  " with the fallback " shop "
// gives "shop".
QString FirstOf(const QString &preferred, const QString &fallback)
{
    return preferred.trimmed().isEmpty() ? fallback.trimmed() : preferred.trimmed();
}

} // namespace

DataSourceDescription::DataSourceDescription(DatabaseKind kind, SourceInfo info,
                                             ConnectionParameters parameters)
    : m_kind(kind)
    , m_info(std::move(info))
    , m_parameters(std::move(parameters))
{
}

DataSourceDescription DataSourceDescription::Of(TDMDatabase &module)
{
    if (!module.IsConnected())
        return {};
    Connection &connection = module.FDConnection1;
    SourceInfo info;
    // A DataError here leaves info empty, so the getters fall back to the parameters and the
    // connection is still described.
    try {
        info = connection.sourceInfo();
    } catch (const DataError &e) {
        Log().exception(QStringLiteral("Describing the data source from its parameters alone"), e);
    }
    return {module.Kind(), std::move(info), connection.effectiveParams()};
}

bool DataSourceDescription::IsReadOnly() const
{
    // Either source is enough: an OpenMode of "readonly" in any letter case counts even when the
    // driver does not report it.
    return m_info.readOnly || m_parameters.value(QStringLiteral("OpenMode"))
                                      .compare(QLatin1String("ReadOnly"), Qt::CaseInsensitive) == 0;
}

QString DataSourceDescription::KindName() const
{
    switch (m_kind) {
    case DatabaseKind::SQLAnywhere:
        return QStringLiteral("SQL Anywhere");
    case DatabaseKind::MSSQL:
        return QStringLiteral("SQL Server");
    case DatabaseKind::SQLite:
        return QStringLiteral("SQLite");
    case DatabaseKind::Other:
        return m_info.product.trimmed().isEmpty()
                   ? QStringLiteral("ODBC")
                   : m_info.product.trimmed() + QStringLiteral(" through ODBC");
    case DatabaseKind::None:
        break;
    }
    return {};
}

QString DataSourceDescription::FilePath() const
{
    // The driver's answer is the file SQLite really opened (a relative name made absolute).
    return FirstOf(m_info.database, m_parameters.value(QStringLiteral("Database")));
}

QString DataSourceDescription::Text() const
{
    if (!IsConnected())
        return QStringLiteral("Not connected");
    QString where;
    if (m_kind == DatabaseKind::SQLite) {
        where = QFileInfo(FilePath()).fileName();
    } else {
        auto parameter = [this](const char *name) { return m_parameters.value(QLatin1String(name)); };
        const QString file = QFileInfo(parameter("DatabaseFile")).completeBaseName();
        // The driver's name wins, then the Database parameter, then the file name without its last
        // suffix, so /data/shop.v2.db yields "shop.v2".
        const QString database = FirstOf(m_info.database, FirstOf(parameter("Database"), file));
        const QString server = FirstOf(m_info.server, parameter("Server"));
        const QString user = FirstOf(m_info.user, parameter("User_Name"));
        // Adds a part only when its value is known, so no stray "on" or "as" appears: shop, no
        // server and ann give "shop as ann".
        auto append = [&where](const QString &word, const QString &value) {
            if (value.isEmpty())
                return;
            if (!where.isEmpty())
                where += QLatin1Char(' ');
            where += word.isEmpty() ? value : word + QLatin1Char(' ') + value;
        };
        append({}, database);
        append(QStringLiteral("on"), server);
        append(QStringLiteral("as"), user);
    }
    // "SQL Server on (local) as sa" when the driver names no database.
    const bool named = !where.isEmpty() && !where.startsWith(QLatin1String("on ")) &&
                       !where.startsWith(QLatin1String("as "));
    // The colon introduces a database or file name; with nothing known, the kind stands alone
    // without a separator.
    QString text = where.isEmpty()
                       ? KindName()
                       : KindName() + (named ? QStringLiteral(": ") : QStringLiteral(" ")) + where;
    if (IsReadOnly())
        text += QStringLiteral(" (read-only)");
    return text;
}

QString DataSourceDescription::Details() const
{
    if (!IsConnected())
        return {};
    if (m_kind == DatabaseKind::SQLite)
        return FilePath();
    return m_parameters.loggableText();
}
