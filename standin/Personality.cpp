/*
 * Holds a fixed table of the servers that can be played and finds entries in it by driver name or
 * by engine version. Lookups walk the table from the top and return a copy of the first match. The
 * table's order is also the order in which driverNames lists them.
 */
#include "standin/Personality.h"

#include "standin/TextUtilities.h"

namespace standin {

namespace {

// Built on first use, so it is ready even for a caller that runs during static initialisation.
const std::vector<Personality> &all()
{
    static const std::vector<Personality> personalities = {
        {Dialect::SqlAnywhere, 8, "Adaptive Server Anywhere 8.0", "8.0.3.5594", "Adaptive Server Anywhere"},
        {Dialect::SqlAnywhere, 9, "Adaptive Server Anywhere 9.0", "9.0.2.3951", "Adaptive Server Anywhere"},
        {Dialect::SqlAnywhere, 10, "SQL Anywhere 10", "10.0.1.4310", "SQL Anywhere"},
        {Dialect::SqlAnywhere, 11, "SQL Anywhere 11", "11.0.1.2960", "SQL Anywhere"},
        {Dialect::SqlAnywhere, 12, "SQL Anywhere 12", "12.0.1.3152", "SQL Anywhere"},
        {Dialect::SqlAnywhere, 16, "SQL Anywhere 16", "16.0.0.2546", "SQL Anywhere"},
        {Dialect::SqlAnywhere, 17, "SQL Anywhere 17", "17.0.10.6175", "SQL Anywhere"},
        {Dialect::SqlServer, 11, "SQL Server Native Client 11.0",
         "Microsoft SQL Server 2012 - 11.0.2100.60 (X64) (Quillon stand-in)", "Microsoft SQL Server"},
    };
    return personalities;
}

} // namespace

std::optional<Personality> Personality::forDriverName(std::string_view name)
{
    const std::string wanted = trim(name);
    for (const Personality &personality : all())
        if (iequals(personality.driverName, wanted))
            return personality;
    return std::nullopt;
}

// The dialect has to be tested too, because major version 11 occurs twice in the table: engine
// version 11 must not find the SqlServer row.
std::optional<Personality> Personality::forEngineVersion(int majorVersion)
{
    for (const Personality &personality : all())
        if (personality.dialect == Dialect::SqlAnywhere && personality.majorVersion == majorVersion)
            return personality;
    return std::nullopt;
}

std::vector<std::string> Personality::driverNames()
{
    std::vector<std::string> names;
    for (const Personality &personality : all())
        names.push_back(personality.driverName);
    return names;
}

} // namespace standin
