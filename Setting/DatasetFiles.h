#pragma once

#include <QString>
#include <QVariant>

class Connection;
class Query;

// A data module keeps the SQL text of its queries and the captions of their columns in files below
// the SQL folder (the "SQLFolderName" connection setting), in a sub-folder of its own:
//
//   <SQL folder>/<sub-folder>/<query name>.sql          the statement, the whole file
//   <SQL folder>/<sub-folder>/<query name>_Labels.ini   [Labels] <field name>=<caption>
//
// The query name is Query::name(). An empty SQL folder setting gives a path from the root folder,
// where the files are normally absent. A missing file is not an error.

// Moves the open result of `dataSource` to the first row whose cell in `column` (a field name,
// letter case ignored) equals `value` as text, ignoring letter case, fetching further rows as
// needed; true when one is found, otherwise the current row stays where it was. False without a
// trace when the query is null, not open or has no rows. A value without a text form matches no
// row. Throws Exception when the result has no such column, DataError when fetching fails.
[[nodiscard]] bool DBFind(Query *dataSource, const QString &column, const QVariant &value);

// Replaces the statement of `dataSet` with the content of its ".sql" file in `subFolder`; a
// missing file leaves the statement empty, so that opening the query fails. Never throws: a file
// that cannot be read is logged and leaves the statement empty. Does nothing for a null query.
void LoadQuerySQL(const QString &subFolder, Query *dataSet);

// Sets the display label of each field of the open result of `dataSet` from its "_Labels.ini"
// file in `subFolder`; fields the file does not name keep their labels. Field names match the
// keys without regard to letter case. Nothing happens for a null or closed query or without the
// file. Never throws: a file that cannot be read is logged and changes nothing.
void LoadFieldLabels(const QString &subFolder, Query *dataSet);

// The user name of the open connection: the first column of "SELECT CURRENT USER" on SQL Anywhere,
// of "SELECT CURRENT_USER" on SQL Server; "" for a closed connection and for other kinds. A failed
// query is logged and gives "".
[[nodiscard]] QString CurrentUserName(Connection &connection);
