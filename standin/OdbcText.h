#pragma once

#include "standin/OdbcDiagnostics.h"

#include <sql.h>
#include <sqlext.h>

#include <string>

// Texts at the ODBC boundary: the ANSI functions take and give UTF-8 (SQLCHAR), the wide ones
// UTF-16 (SQLWCHAR, 16 bits under unixODBC).
namespace standin::OdbcText {

// The text of an argument; length in characters (wide: UTF-16 units) or SQL_NTS.
[[nodiscard]] std::string read(const void *text, SQLLEN length, bool wide);

// Writes text into an application buffer, cut to fit with a terminator; *length gets the whole
// text's length, in bytes when lengthInBytes, else in characters. A cut text adds 01004 and
// answers SQL_SUCCESS_WITH_INFO.
SQLRETURN write(const std::string &utf8, SQLPOINTER buffer, SQLLEN bufferLength, SQLLEN *length, bool wide,
                bool lengthInBytes, OdbcDiagnostics &diagnostics);

// The same for the SQLSMALLINT and SQLINTEGER length arguments of the API.
SQLRETURN write(const std::string &utf8, SQLPOINTER buffer, SQLLEN bufferLength, SQLSMALLINT *length,
                bool wide, bool lengthInBytes, OdbcDiagnostics &diagnostics);
SQLRETURN write(const std::string &utf8, SQLPOINTER buffer, SQLLEN bufferLength, SQLINTEGER *length,
                bool wide, bool lengthInBytes, OdbcDiagnostics &diagnostics);

} // namespace standin::OdbcText
