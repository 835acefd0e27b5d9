#pragma once

#include <QString>

// What a driver tells of the data source it is connected to, without running a statement. An
// empty text: the driver did not say.
struct SourceInfo
{
    QString product;  // the database product's own name ("PostgreSQL", "SQLite")
    QString database; // the database's name; for a database in a file, the file's path
    QString server;
    QString user;
    bool readOnly = false; // the source refuses changes on this connection
};
