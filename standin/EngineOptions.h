#pragma once

#include <string>
#include <vector>

namespace standin {

// The command line of a personal engine, as the SQL Anywhere engines read it:
//   dbeng12 [-ga] [-ti minutes] [-n server-name] [database-file [-n database-name]] ...
// -n before the first file names the server, after a file the database. Cache, log and similar
// options of the real engines are accepted and have no effect here.
struct EngineOptions
{
    struct Database
    {
        std::string file;
        std::string name;
    };

    std::string serverName;
    std::vector<Database> databases;
    bool stopAfterLastDatabase = false; // -ga

    // Throws std::invalid_argument with a message for the user.
    [[nodiscard]] static EngineOptions parse(const std::vector<std::string> &arguments);
};

} // namespace standin
