#pragma once

#include "platform/data/Query.h"

class Connection;
class ResultSet;
class TDMDatabase;

// The database users module: read-only queries over the system catalogue of an SQL Anywhere
// database (users, their permissions, tables, triggers). The statements are installation data,
// the files QueryUser.sql, QueryUserPerm.sql, QuerySystemTable.sql and QuerySystemTrigger.sql in
// the "DMUser" sub-folder of the SQL folder; a query whose file is missing has an empty statement
// and fails to open.
class TDMUser
{
public:
    // The queries run on `connection`, which must outlive the module.
    explicit TDMUser(Connection &connection);
    ~TDMUser();
    TDMUser(const TDMUser &) = delete;
    TDMUser &operator=(const TDMUser &) = delete;

    // Opens one of the module's queries with all of its rows on the client and runs the query's
    // after-open handler. Throws DataError (also when the statement is empty).
    ResultSet &Open(Query &query);

    // Captions of the permission columns from QueryUserPerm_Labels.ini in the "DMUser" sub-folder.
    void QueryUserPermAfterOpen();

    // With QueryUserPerm open: moves it to the row of `userName` (letter case ignored) and, when
    // there is one, sets each flag to whether the row's "dbaauth" or "resourceauth" is exactly
    // "Y". Leaves the flags alone when there is no such row. Throws Exception when the result
    // lacks one of the columns.
    void FindUserAuthority(const QString &userName, bool &dbaAuthority, bool &resourceAuthority);

    Query QueryUser;
    Query QueryUserPerm;
    Query QuerySystemTable;
    Query QuerySystemTrigger;
};

// Whether the user connected through the database module's connection has DBA and resource
// authority, from that user's row of the permission query. Both flags are false unless the row
// says "Y"; any failure on the way (for example a missing SQL file) is logged and leaves the flags
// as they were reached. Never throws.
void CheckUserAuthority(TDMDatabase &database, bool &dbaAuthority, bool &resourceAuthority);
