// dbeng<N>: the stand-in personal engine of one SQL Anywhere version (STANDIN_ENGINE_MAJOR).

#include "standin/Engine.h"
#include "standin/StandinError.h"
#include "standin/TextUtilities.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace {

// The utility database's password: PWD= in the [UTILITY_DB] section of util_db.ini beside the
// program; none (the utility database refuses everyone) when the file is missing.
std::string utilityPassword()
{
    std::error_code error;
    // /proc/self/exe names the running program, so the file is found beside it whatever the
    // working directory is.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    std::ifstream file(program.parent_path() / "util_db.ini");
    std::string line;
    bool inSection = false;
    while (std::getline(file, line)) {
        const std::string trimmed = standin::trim(line);
        if (!trimmed.empty() && trimmed.front() == '[') {
            // Each header line sets the flag anew, so a PWD line in another section is passed
            // over.
            inSection = standin::iequals(trimmed, "[UTILITY_DB]");
        } else if (inSection && standin::lower(trimmed.substr(0, 4)) == "pwd=") {
            // Only the key is compared in lower case; the value keeps its own: PWD=Abc gives Abc.
            return trimmed.substr(4);
        }
    }
    return {};
}

void onSignal(int)
{
    standin::Engine::requestStop();
}

} // namespace

// Exit code 2 stands for a version without a personality, 1 for a bad command line or an engine
// that cannot start, with the message on stderr; otherwise it is that of run.
int main(int argc, char **argv)
{
    const std::optional<standin::Personality> personality =
        standin::Personality::forEngineVersion(STANDIN_ENGINE_MAJOR);
    if (!personality)
        return 2;
    std::vector<std::string> arguments(argv + 1, argv + argc);
    try {
        const standin::EngineOptions options = standin::EngineOptions::parse(arguments);
        struct sigaction action
        {
        };
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGTERM, &action, nullptr);
        sigaction(SIGINT, &action, nullptr);
        // Otherwise writing to a closed pipe would end the process instead of returning an error.
        std::signal(SIGPIPE, SIG_IGN);
        standin::Engine engine(options, *personality, utilityPassword());
        return engine.run();
    } catch (const std::invalid_argument &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    } catch (const standin::StandinError &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
