#pragma once

#include "platform/data/Connection.h"
#include "platform/data/DatabaseKind.h"

#include <QString>

// Questions about the server behind a connection, each asked with the statement of its kind of
// database. A closed connection is answered without a statement ("-1" for the name, user and
// connection number, true for a network server, -1 or "" for the rest). The version, major
// version, file name and connection number log a failing statement and answer "", -1, "" and "0";
// the others let it propagate.
class ServerQuestions
{
public:
    explicit ServerQuestions(Connection &connection);

    [[nodiscard]] bool IsNetworkServer();
    [[nodiscard]] QString ServerName();
    [[nodiscard]] QString ServerVersion();
    // The number before the first dot of the version; -1 when there is none.
    [[nodiscard]] int ServerMajorVersion();
    [[nodiscard]] QString CurrentUser();
    [[nodiscard]] QString DatabaseFileName();
    // "0" where the database has no connection numbers.
    [[nodiscard]] QString ConnectionNumber();
    // Must be open; the name is bound as a parameter. Only SQL Anywhere and SQLite know tables here.
    [[nodiscard]] bool TableExists(const QString &name);

private:
    [[nodiscard]] DatabaseKind kind() const;

    Connection &m_connection;
};
