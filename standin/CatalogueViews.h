#pragma once

#include <string>
#include <vector>

struct sqlite3;

namespace standin {

// The SQL Anywhere system catalogue over an SQLite database, as temporary views of the connection
// (so that every letter case and the SYS owner resolve to them): SYSTABLE, SYSCOLUMN, SYSCOLUMNS,
// SYSTRIGGER, SYSUSERPERM, SYSUSERPERMS, SYSUSERLIST, SYSUSER and SYSEVENT. Names compare without
// regard to case, as in a case-insensitive SQL Anywhere database. User tables belong to the DBA
// user (user_id 1); the stand-in's own tables to SYS.
class CatalogueViews
{
public:
    // Requires the stand-in's metadata tables (DatabaseMetadata::ensure) and SqlFunctions.
    static void install(sqlite3 *db);

    // The views install() creates, in lower case: the system tables that SQLTables lists.
    [[nodiscard]] static const std::vector<std::string> &viewNames();
};

} // namespace standin
