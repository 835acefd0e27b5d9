#pragma once

#include "platform/data/ConnectionParameters.h"

#include <QStringList>

class TVlFDConnectionSettings;

// The parameter list each driver's connection is opened with, built from the connection settings.
// Values go in as they are; the ODBC layer braces them where its syntax needs it.
namespace ConnectionParameterLists {

// SQL Anywhere: the non-empty of Database, DatabaseFile, DriverID, Password, Server, User_Name,
// then ODBCAdvanced (a host becomes "CommLinks=tcpip(host=...);" before it) and MetaDefSchema=dba.
[[nodiscard]] ConnectionParameters SQLAnywhere(const TVlFDConnectionSettings &settings);
// The login prompt of SQL Anywhere: on when the user name or the password is empty.
[[nodiscard]] bool SQLAnywhereLoginPrompt(const TVlFDConnectionSettings &settings);
// Microsoft SQL Server: Database, DriverID, Server and OSAuthent=Yes; user and password unused.
[[nodiscard]] ConnectionParameters MSSQL(const TVlFDConnectionSettings &settings);
// SQLite: Database (the file setting), DriverID, StringFormat=ANSI.
[[nodiscard]] ConnectionParameters SQLite(const TVlFDConnectionSettings &settings);
// An SQLite file opened by name: Database, DriverID, StringFormat=ANSI, and OpenMode=ReadOnly
// when nothing may be written into it.
[[nodiscard]] ConnectionParameters SQLiteFile(const QString &path, bool readOnly);
// Any other ODBC source: all seven lines, empty values included. Database and DatabaseFile are
// always empty: the settings frame hides them for this driver, so what they hold is stale, and a
// data source is named in ODBCAdvanced instead. The ODBCAdvanced line carries the host as
// "CommLinks=tcpip(host=...)" and then the pairs of the ODBCAdvanced setting, checked by
// OdbcAttributes() and passed on as written. Throws Exception when a pair is malformed.
[[nodiscard]] ConnectionParameters Other(const TVlFDConnectionSettings &settings);

// The name=value pairs of an ODBC attribute text ("DSN=name;Port=5432"), each as written apart
// from the blanks around it; empty pairs (";;", a trailing ";") are dropped. A value in braces
// ({a;b}, with "}}" for a brace inside) may hold ';'. Throws Exception naming the pair when one
// has no name, no "=", an unclosed brace, a brace in an unbraced value, or text after its
// closing brace.
[[nodiscard]] QStringList OdbcAttributes(const QString &text);

} // namespace ConnectionParameterLists
