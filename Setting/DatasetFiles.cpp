/*
 * Connects queries with the text files kept for them and offers two helpers on open data, a row
 * search and a user name lookup. LoadQuerySQL() is meant for before a query is opened, since it
 * replaces the statement; LoadFieldLabels() needs the open result, because the captions are set on
 * its fields. Both build their path from the SQL folder setting, read anew on each call, so a
 * changed folder counts from the next load.
 */
#include "Setting/DatasetFiles.h"

#include "Setting/FDConnectionSettings.h"
#include "platform/Exception.h"
#include "platform/data/Connection.h"
#include "platform/data/DatabaseKind.h"
#include "platform/data/Query.h"
#include "platform/data/ResultSet.h"
#include "platform/log/Logger.h"

#include <QFile>
#include <QHash>
#include <QSettings>
#include <QScopeGuard>
#include <QStringList>

namespace {

// How deep DBFind calls are nested at the moment; only the trace reads it.
int InDBFind = 0;

QString DatasetFilePath(const QString &subFolder, const Query &dataSet, const QString &suffix)
{
    return FDConnectionSettings()->GetSQLFolderName() + QLatin1Char('/') + subFolder + QLatin1Char('/') +
           dataSet.name() + suffix;
}

// Gives the position of the first column with that name. An unknown name throws instead of giving
// -1, so the caller can use the index unchecked.
int FieldIndex(const ResultSet &rows, const QString &name)
{
    for (int c = 0; c < rows.columnCount(); ++c)
        if (rows.fields().at(c).name.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    throw Exception(QStringLiteral("Field '%1' not found").arg(name));
}

// An INI value as text. QSettings reads an unquoted value with commas as a list of its parts.
QString IniText(const QVariant &value)
{
    // A caption written as Last, First arrives as two parts and is joined again to "Last, First".
    // The spacing is normalised on the way: a,b becomes "a, b".
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

} // namespace

bool DBFind(Query *dataSource, const QString &column, const QVariant &value)
{
    if (!dataSource || !dataSource->isActive())
        return false;
    ResultSet &rows = *dataSource->resultSet();
    if (rows.rowCount() == 0)
        return false;

    MethodLog log(QStringLiteral("DBFind()"));
    Log().property(QStringLiteral("ds->DataSet->Name"), dataSource->name());
    Log().message(QStringLiteral("col: ") + column);
    const bool hasText = value.canConvert<QString>();
    const QString text = hasText ? value.toString() : QString();
    Log().message(hasText ? QStringLiteral("value: ") + text
                          : QStringLiteral("Could not convert value to String"));
    Log().message(QStringLiteral("InDBFind: ") + QString::number(InDBFind + 1));

    qsizetype found = -1;
    {
        ++InDBFind;
        // Lowers the count on an exception too, as FieldIndex() and fetchMore() can both throw.
        const auto nested = qScopeGuard([] { --InDBFind; });
        const int index = FieldIndex(rows, column);
        if (hasText) {
            qsizetype from = 0;
            // Searches the rows already loaded, then fetches a block and goes on from the old row
            // count, so no row is compared twice: with 50 rows loaded, the second pass starts at
            // row 50. The search comes before the allFetched() test, so the last block is searched
            // as well.
            while ((found = rows.locate(index, text, from)) < 0 && !rows.allFetched()) {
                from = rows.rowCount();
                rows.fetchMore(ResultSet::kBlockSize);
            }
        }
    }
    // The current row moves only after a hit; the search itself works by index.
    if (found >= 0)
        rows.setCurrentRow(found);
    return found >= 0;
}

void LoadQuerySQL(const QString &subFolder, Query *dataSet)
{
    if (!dataSet)
        return;
    MethodLog log(QStringLiteral("LoadQuerySQL()"));
    try {
        const QString path = DatasetFilePath(subFolder, *dataSet, QStringLiteral(".sql"));
        // Cleared before the file is looked at, so that neither a missing nor an unreadable file
        // leaves the previous statement to be run by mistake.
        dataSet->setSql(QString());
        QFile file(path);
        if (file.exists()) {
            if (!file.open(QIODevice::ReadOnly))
                throw Exception(QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
            dataSet->setSql(QString::fromUtf8(file.readAll()));
        }
        Log().property(dataSet->name(), dataSet->sql());
        Log().property(QStringLiteral("file"), path);
    } catch (const Exception &e) {
        Log().exception(e);
    }
}

void LoadFieldLabels(const QString &subFolder, Query *dataSet)
{
    if (!dataSet)
        return;
    MethodLog log(QStringLiteral("LoadFieldLabels()"));
    const QString path = DatasetFilePath(subFolder, *dataSet, QStringLiteral("_Labels.ini"));
    Log().property(QStringLiteral("file"), path);
    // The result set is used further down without a null check, which relies on the query being
    // active.
    if (!QFile::exists(path) || !dataSet->isActive())
        return;
    // A grid bound to the query reads the labels when it builds its columns, so there is nothing
    // to hold back while they change.
    QSettings ini(path, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Labels"));
    QHash<QString, QString> labels;
    const QStringList keys = ini.childKeys();
    for (const QString &key : keys)
        labels.insert(key.toCaseFolded(), IniText(ini.value(key)));
    // QSettings reports trouble through its status and does not throw. The labels were collected
    // in a hash first, so returning here leaves every caption unchanged.
    if (ini.status() != QSettings::NoError) {
        Log().exception(Exception(QStringLiteral("Could not read %1").arg(path)));
        return;
    }
    // The present label is the fallback of the lookup, which is how fields without a key keep
    // theirs.
    for (Field &field : dataSet->resultSet()->fields())
        field.displayLabel = labels.value(field.name.toCaseFolded(), field.displayLabel);
}

QString CurrentUserName(Connection &connection)
{
    if (!connection.isOpen())
        return {};
    QString sql;
    // The two servers spell the expression differently, one with a blank and one with an
    // underscore; for other kinds no query is sent.
    switch (DatabaseKindOf(connection.driverId())) {
    case DatabaseKind::SQLAnywhere:
        sql = QStringLiteral("SELECT CURRENT USER");
        break;
    case DatabaseKind::MSSQL:
        sql = QStringLiteral("SELECT CURRENT_USER");
        break;
    default:
        return {};
    }
    try {
        Query query(&connection);
        query.setSql(sql);
        const ResultSet &rows = query.open();
        // The cell is read only if there is one, so an empty result gives "" as well.
        return rows.rowCount() > 0 && rows.columnCount() > 0 ? rows.text(0, 0) : QString();
    } catch (const Exception &e) {
        Log().exception(e);
        return {};
    }
}
