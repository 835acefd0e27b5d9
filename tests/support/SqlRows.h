#pragma once

#include <QString>
#include <QStringList>

class Connection;

// Runs statements that return no result set on an open connection. Throws DataError; what a
// transaction of the connection holds stays uncommitted.
void ExecuteSql(Connection &connection, const QString &sql);

// All rows of a query on an open connection, each row's cells joined by "|" (NULL as "<null>").
// Throws DataError.
[[nodiscard]] QStringList QueryRows(Connection &connection, const QString &sql);
