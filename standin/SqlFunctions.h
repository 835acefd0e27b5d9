#pragma once

struct sqlite3;

namespace standin {

class PropertySource;

// The server functions the clients call, registered on an SQLite connection:
// connection_property(name), property(name), db_property(name), serverproperty(name),
// standin_global(name) (the @@ variables), current_user(), datediff(unit, from, to), now(),
// getdate(), today(), and standin_trigger_part(sql, 'event' | 'time') for the trigger catalogue.
// The source must outlive the connection's statements.
class SqlFunctions
{
public:
    static void install(sqlite3 *db, PropertySource &source);
};

} // namespace standin
