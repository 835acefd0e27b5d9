#pragma once

#include "platform/data/ConnectionParameters.h"
#include "platform/data/DatabaseKind.h"
#include "platform/data/SourceInfo.h"

#include <QString>

class TDMDatabase;

// Names the data source of a connection: in a few words for the status bar ("SQLite: shop.sqlite
// (read-only)", "PostgreSQL through ODBC: shop on db.example.com as ann") and in detail for a
// tooltip (the file's path, or the parameter list with its secrets masked).
class DataSourceDescription
{
public:
    // No data source is connected.
    DataSourceDescription() = default;
    // What the driver told of the source; where it said nothing, the parameters the connection
    // was opened with fill in (Database, DatabaseFile, Server, User_Name, OpenMode=ReadOnly).
    DataSourceDescription(DatabaseKind kind, SourceInfo info, ConnectionParameters parameters);

    // The module's connection described; a closed one is not connected. Runs no statement, so it
    // may be asked right after a connect without touching the user's transaction; call it on the
    // connection's owning thread while no command runs. When the driver cannot be asked (the
    // connection is in use elsewhere) the parameters alone describe it, and the log says why.
    [[nodiscard]] static DataSourceDescription Of(TDMDatabase &module);

    [[nodiscard]] bool IsConnected() const { return m_kind != DatabaseKind::None; }
    [[nodiscard]] bool IsReadOnly() const;
    // One line: the kind, then the file name, or the database, server and user that are known.
    [[nodiscard]] QString Text() const;
    // The file's full path, or the parameter list without passwords; empty when not connected.
    [[nodiscard]] QString Details() const;

private:
    [[nodiscard]] QString KindName() const;
    [[nodiscard]] QString FilePath() const;

    DatabaseKind m_kind = DatabaseKind::None;
    SourceInfo m_info;
    ConnectionParameters m_parameters;
};
