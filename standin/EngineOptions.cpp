/*
 * Reads the engine's arguments in one pass, in which the meaning of -n depends on what came
 * before, and then fills in the names left out. The defaults wait for the end because a name may
 * follow its file and the server may take the name of the first database.
 */
#include "standin/EngineOptions.h"

#include "standin/TextUtilities.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace standin {

EngineOptions EngineOptions::parse(const std::vector<std::string> &arguments)
{
    // Their values are skipped too, as they would otherwise be taken for database files.
    static const std::vector<std::string> withValue = {"-ti", "-tl", "-c",  "-ch", "-cl", "-x",
                                                       "-xs", "-o",  "-ot", "-gd", "-gk", "-gp",
                                                       "-gn", "-ec", "-os", "-sb", "-ud"};
    static const std::vector<std::string> flags = {"-q",  "-qi", "-qs", "-qw", "-u",
                                                   "-xd", "-zl", "-zr", "-z",  "-m"};
    EngineOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string argument = lower(arguments[i]);
        // Moves i past the value, so the loop does not read it again as an argument.
        auto value = [&]() -> std::string {
            if (i + 1 >= arguments.size())
                throw std::invalid_argument("The option " + arguments[i] + " needs a value");
            return arguments[++i];
        };
        if (argument == "-ga") {
            options.stopAfterLastDatabase = true;
        } else if (argument == "-n") {
            // -n srv a.db -n sales b.db names the server srv and the first database sales; b.db
            // becomes b.
            const std::string name = value();
            if (options.databases.empty())
                options.serverName = name;
            else
                options.databases.back().name = name;
        } else if (std::find(withValue.begin(), withValue.end(), argument) != withValue.end()) {
            (void)value();
        } else if (std::find(flags.begin(), flags.end(), argument) != flags.end()) {
            continue;
        } else if (!argument.empty() && argument.front() == '-') {
            throw std::invalid_argument("Unknown option " + arguments[i]);
        } else {
            // Made absolute from the argument as typed, not from the lower-case copy used for
            // matching.
            options.databases.push_back(
                {std::filesystem::absolute(arguments[i]).lexically_normal().string(), {}});
        }
    }
    for (Database &database : options.databases)
        if (database.name.empty())
            database.name = std::filesystem::path(database.file).stem().string();
    if (options.serverName.empty())
        options.serverName = options.databases.empty() ? "standin" : options.databases.front().name;
    return options;
}

} // namespace standin
