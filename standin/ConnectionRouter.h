#pragma once

#include "standin/ConnectionString.h"
#include "standin/DatabaseLink.h"

#include <memory>

namespace standin {

class SessionRegistry;

// Decides from a connection string where a connection goes and opens it.
//
// The personality comes from DriverName, else from DRIVER when that is a name (not a path).
// SQL Anywhere:
// - a tcpip link (CommLinks=tcpip(host=...), LINKS, HOST) makes a network connection through the
//   running engine named by ENG (any host is this machine; without ENG the only running engine);
// - else a running engine named by ENG serves it (a personal server);
// - else a database file (DBF) opens in this process, under the server name ENG or the file's name;
// - else (DBN alone, utility_db) the only running engine serves it.
// SQL Server: SERVER and DATABASE (default master) name the file
// <folder>/<server>/<database>.sqlite, <folder> being $QUILLON_STANDIN_MSSQL_DIR or
// $XDG_DATA_HOME/quillon-standin/mssql; the master database is created when missing.
// Trusted_Connection=Yes logs the operating-system user in, else UID/PWD are checked.
class ConnectionRouter
{
public:
    // Throws StandinError: 08001 for an unknown driver name or a server or database not found,
    // 28000 for a wrong user or password.
    [[nodiscard]] static std::unique_ptr<DatabaseLink> connect(const ConnectionString &attributes);

    // The personality the attributes ask for; throws 08001 for an unknown or missing name.
    [[nodiscard]] static Personality personality(const ConnectionString &attributes);

    // The connections served in this process, for sa_conn_info.
    [[nodiscard]] static SessionRegistry &inProcessRegistry();
    [[nodiscard]] static std::string sqlServerFolder();
};

} // namespace standin
