#pragma once

#include "standin/Personality.h"
#include "standin/SqlLexer.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

// One statement as the stand-in runs it: plain SQL for SQLite, or a command the stand-in carries
// out itself (options, users, events, backups, database creation, procedures).
struct Command
{
    enum class Kind {
        Empty, // only blanks and comments
        Sql,   // sql holds the SQLite text
        Commit,
        Rollback,
        SetOption,      // owner.name = value; temporary for SET TEMPORARY OPTION
        CreateDatabase, // value: the file (SQL Anywhere) or name (SQL Server); dbaUser/dbaPassword
        CreateEvent,    // name; value: the statement as written
        DropEvent,      // name; ifExists
        Backup,         // value: the folder; logOnly
        Call,           // name of the procedure
        GrantConnect,   // users with passwords (a password may be absent)
        GrantAuthority, // users, authorities (upper case: DBA, RESOURCE, SCHEDULE, GROUP, REMOTE DBA)
        RevokeConnect,  // users
        RevokeAuthority,
        Ignored, // accepted without effect (object privileges, session settings)
    };

    Kind kind = Kind::Empty;
    std::string sql;
    // SQL Anywhere commits before and after a schema change; SQL Server keeps it in the transaction.
    bool schemaChange = false;
    std::string name;
    std::string owner;
    std::string value;
    bool temporary = false;
    bool ifExists = false;
    bool logOnly = false;
    std::optional<std::string> dbaUser;
    std::optional<std::string> dbaPassword;
    std::vector<std::string> users;
    std::vector<std::optional<std::string>> passwords;
    std::vector<std::string> authorities;
};

// Turns the text a client sends into what SQLite runs. Pure text work: the database is known only
// through the owner names given (which "owner.table" qualifiers to drop).
//
// Rewrites of plain SQL: string literals and names re-quoted for SQLite; "owner.object" loses a
// known owner ("dba"."t" and SYS.SYSTABLE name t and SYSTABLE); CURRENT TIMESTAMP / DATE / TIME
// and their underscore forms give the local time; CURRENT USER and CURRENT_USER call current_user();
// @@name calls standin_global('name'); the unit of DATEDIFF/DATEADD/DATEPART/DATENAME becomes a
// string; DEFAULT AUTOINCREMENT and IDENTITY(s,i) make the column the table's key unless the
// statement has one; DEFAULT TIMESTAMP gives the local time; DROP TRIGGER "table"."trigger" drops
// "trigger"; TRUNCATE TABLE deletes the rows.
class DialectTranslator
{
public:
    DialectTranslator(Dialect dialect, const std::vector<std::string> &owners);

    // The statements of a batch, split at ";" outside literals, comments and BEGIN...END blocks
    // (the bodies of events, triggers and procedures), without the separators. Throws a syntax
    // error for an unterminated literal.
    [[nodiscard]] static std::vector<std::string> splitStatements(std::string_view sql, Dialect dialect);

    // Throws StandinError (42000) for a statement of the stand-in's own commands that it cannot read.
    [[nodiscard]] Command translate(std::string_view statement) const;

    // The SQLite expression for the local date and time with milliseconds.
    static constexpr const char *localTimestamp = "(strftime('%Y-%m-%d %H:%M:%f','now','localtime'))";

private:
    [[nodiscard]] Command translateSql(const std::vector<SqlToken> &tokens) const;

    Dialect m_dialect;
    std::set<std::string> m_owners; // lower case
};

} // namespace standin
