#pragma once

#include "platform/data/ConnectionBackend.h"
#include "platform/data/OdbcBackend.h"
#include "platform/data/OdbcHandles.h"
#include "platform/data/StatementKind.h"

#include <functional>
#include <memory>

// One prepared statement of the ODBC backend, with a block cursor over its first result set that
// has columns (defined in OdbcStatement.cpp). Private to the ODBC backend's files.
class OdbcStatement;

// What execute() calls on the statement's handle in place of SQLExecute (a catalogue function), and
// its name for error messages.
struct OdbcCall
{
    std::function<SQLRETURN(SQLHSTMT)> run;
    const char *name = "SQLExecute";
};

// A statement on the session's connection, listed in the session until it goes.
[[nodiscard]] std::unique_ptr<StatementBackend> MakeOdbcStatement(std::shared_ptr<OdbcBackend::Session> session,
                                                                  OdbcStatementHandle handle, StatementKind kind,
                                                                  OdbcCall call = {});

// Frees the statement's handle before the connection goes; the session calls it with its mutex held.
void ReleaseOdbcStatement(OdbcStatement &statement) noexcept;
