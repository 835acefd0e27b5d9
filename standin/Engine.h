#pragma once

#include "standin/EngineOptions.h"
#include "standin/Personality.h"
#include "standin/SessionRegistry.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace standin {

class Session;

// A personal engine: serves its utility database and the database files it is asked for to the
// clients that connect to its socket (see EngineProtocol, RuntimeFolder), one thread and one
// Session per client. It stops on requestStop() (SIGTERM), dropping every client, and with
// -ga once the last database it served has no connection left.
class Engine
{
public:
    Engine(EngineOptions options, Personality personality, std::string utilityPassword);
    ~Engine();
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    // Listens until stopped; returns the process exit code. Throws StandinError when the socket
    // cannot be set up (another engine of that name runs).
    int run();
    // Safe from a signal handler.
    static void requestStop() noexcept;

private:
    struct Client
    {
        int socket = -1;
        Session *session = nullptr; // while connected
        std::int64_t cancelToken = 0;
        std::string database; // name of the database served, empty for utility_db
    };

    void serve(std::shared_ptr<Client> client);
    std::string handle(Client &client, std::unique_ptr<Session> &session, const std::string &request);
    std::unique_ptr<Session> open(Client &client, const std::string &request, std::string &reply);
    void released(const std::string &database);

    EngineOptions m_options;
    Personality m_personality;
    std::string m_utilityPassword;
    std::string m_socketPath;
    SessionRegistry m_registry;

    std::mutex m_mutex;
    std::map<int, std::shared_ptr<Client>> m_clients; // by connection number
    std::vector<std::shared_ptr<Client>> m_sockets;
    std::map<std::string, std::string> m_databases; // lower-case name -> file
    std::map<std::string, int> m_connections;       // lower-case name -> connections
    std::vector<std::thread> m_threads;
};

} // namespace standin
