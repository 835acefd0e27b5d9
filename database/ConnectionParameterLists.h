#pragma once

#include "platform/data/ConnectionParameters.h"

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
// Any other ODBC source: all seven lines, empty values included; ODBCAdvanced carries only a host.
[[nodiscard]] ConnectionParameters Other(const TVlFDConnectionSettings &settings);

} // namespace ConnectionParameterLists
