#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

enum class Dialect { SqlAnywhere, SqlServer };

// Which server the stand-in plays: chosen by the ODBC driver name the client used ("SQL Anywhere
// 12", "SQL Server Native Client 11.0" ...), or by an engine's own version.
struct Personality
{
    Dialect dialect = Dialect::SqlAnywhere;
    int majorVersion = 0;
    std::string driverName;  // as registered, e.g. "SQL Anywhere 12"
    std::string version;     // what @@version answers, e.g. "12.0.1.3152"
    std::string productName; // "SQL Anywhere", "Adaptive Server Anywhere", "Microsoft SQL Server"

    // The personality for a driver name (letter case ignored), or nothing for a name the stand-in
    // does not answer to.
    [[nodiscard]] static std::optional<Personality> forDriverName(std::string_view name);
    // The SQL Anywhere personality of an engine of this major version, or nothing.
    [[nodiscard]] static std::optional<Personality> forEngineVersion(int majorVersion);
    // Every driver name the stand-in answers to, in the order of the versions.
    [[nodiscard]] static std::vector<std::string> driverNames();
};

} // namespace standin
