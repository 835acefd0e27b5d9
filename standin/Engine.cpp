/*
 * Accepts clients on a Unix socket and answers their framed requests, with a thread for each
 * client and a Session once that client connects to a database. run sets up the socket and loops
 * in poll; serve reads a frame, handle decodes and dispatches it, and the reply goes back on the
 * same socket. The tables of clients and databases are shared by these threads and guarded by
 * m_mutex. A byte in stopPipe ends the loop, after which run shuts the sockets down and joins the
 * threads.
 */
#include "standin/Engine.h"

#include "standin/EngineProtocol.h"
#include "standin/RuntimeFolder.h"
#include "standin/Session.h"
#include "standin/TextUtilities.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace standin {

using EngineProtocol::Operation;

namespace {

// Carries the stop request from a signal handler or a client thread into the poll of run. It is
// global because a signal handler has no Engine at hand; -1 means the pipe is not open yet.
int stopPipe[2] = {-1, -1};

// Starts a successful reply: status 0, to which the caller appends its data. Writer::error starts
// with 1 instead, and Reader::expectOk tells the two apart.
EngineProtocol::Writer ok()
{
    EngineProtocol::Writer writer;
    writer.u8(0);
    return writer;
}

std::int64_t randomToken()
{
    std::random_device device;
    return (static_cast<std::int64_t>(device()) << 32) ^ device();
}

} // namespace

Engine::Engine(EngineOptions options, Personality personality, std::string utilityPassword)
    : m_options(std::move(options))
    , m_personality(std::move(personality))
    , m_utilityPassword(std::move(utilityPassword))
{
    // Keys are in lower case so that names match in any case; of two names that differ only in
    // case the later file stays.
    for (const EngineOptions::Database &database : m_options.databases)
        m_databases[lower(database.name)] = database.file;
}

Engine::~Engine()
{
    for (std::thread &thread : m_threads)
        if (thread.joinable())
            thread.join();
}

void Engine::requestStop() noexcept
{
    // write may be called from a signal handler, while locking a mutex may not, hence the pipe.
    if (stopPipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(stopPipe[1], &byte, 1);
    }
}

int Engine::run()
{
    for (const auto &[name, file] : m_databases)
        if (!std::filesystem::is_regular_file(file))
            throw StandinError("08001", -83, "Specified database not found: " + file);
    RuntimeFolder::ensure();
    m_socketPath = RuntimeFolder::socketPath(m_options.serverName);
    // Only a listening engine accepts the connection, so a success means the name is taken, while
    // a leftover socket file refuses it.
    if (const int probe = EngineProtocol::connectTo(m_socketPath); probe >= 0) {
        ::close(probe);
        throw StandinError("08001", -80,
                           "A database server named " + m_options.serverName + " is already running");
    }
    ::unlink(m_socketPath.c_str()); // left behind by an engine that crashed

    if (::pipe2(stopPipe, O_CLOEXEC) != 0)
        throw StandinError("HY000", -1, std::string("pipe: ") + std::strerror(errno));
    // Bound and listening under a private name first, then renamed into place: a client that
    // sees the socket's name can connect at once (between bind and listen it would be refused).
    const std::string privatePath = m_socketPath + "." + std::to_string(::getpid());
    ::unlink(privatePath.c_str());
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The private path is longer than the final one, so this check covers both. An equal size is
    // refused too because the terminating zero needs a byte.
    if (privatePath.size() >= sizeof address.sun_path) {
        if (listener >= 0)
            ::close(listener);
        throw StandinError("08001", -80, "Cannot listen on " + m_socketPath + ": the path is too long");
    }
    std::memcpy(address.sun_path, privatePath.c_str(), privatePath.size() + 1);
    // The socket file gets its permissions at bind, so the mask must be tight before it. The mask
    // belongs to the whole process and is put back at once, before client threads exist.
    const mode_t previousMask = ::umask(077);
    const int bound = ::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    ::umask(previousMask);
    if (listener < 0 || bound != 0 || ::listen(listener, 16) != 0 ||
        ::rename(privatePath.c_str(), m_socketPath.c_str()) != 0) {
        const std::string reason = std::strerror(errno);
        if (listener >= 0)
            ::close(listener);
        ::unlink(privatePath.c_str());
        throw StandinError("08001", -80, "Cannot listen on " + m_socketPath + ": " + reason);
    }
    std::printf("%s stand-in engine %s \"%s\" ready\n", m_personality.productName.c_str(),
                m_personality.version.c_str(), m_options.serverName.c_str());
    std::fflush(stdout);

    for (;;) {
        pollfd waits[2] = {{listener, POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (waits[1].revents != 0)
            break;
        if (waits[0].revents & POLLIN) {
            const int socket = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (socket < 0)
                continue;
            ucred peer{};
            socklen_t size = sizeof peer;
            if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid()) {
                ::close(socket); // the same user only
                continue;
            }
            auto client = std::make_shared<Client>();
            client->socket = socket;
            // Held over both insertions: open looks for the client in m_sockets, and the new
            // thread has to wait for this lock before it can do so.
            const std::lock_guard lock(m_mutex);
            m_sockets.push_back(client);
            m_threads.emplace_back(&Engine::serve, this, client);
        }
    }

    // Stopping: nobody new, everybody out. A client's next request finds its socket closed.
    ::close(listener);
    ::unlink(m_socketPath.c_str());
    {
        const std::lock_guard lock(m_mutex);
        // shutdown wakes a thread blocked in recv but leaves the descriptor open; serve closes it.
        // A thread busy in a statement is not reading, so its session is cancelled as well.
        for (const auto &client : m_sockets)
            ::shutdown(client->socket, SHUT_RDWR);
        for (const auto &[number, client] : m_clients)
            if (client->session)
                client->session->cancel();
    }
    // Joined without the lock, since serve takes it to clean up and would otherwise wait forever.
    for (std::thread &thread : m_threads)
        thread.join();
    m_threads.clear();
    return 0;
}

// Runs one client from its first frame to its last. A StandinError from a request becomes an error
// reply and the loop goes on; one from the socket calls leaves the loop and leads to the cleanup.
void Engine::serve(std::shared_ptr<Client> client)
{
    std::unique_ptr<Session> session;
    try {
        for (;;) {
            const std::string request = EngineProtocol::receiveFrame(client->socket);
            std::string reply;
            bool last = false;
            try {
                EngineProtocol::Reader peek(request);
                last = static_cast<Operation>(peek.u8()) == Operation::Disconnect;
                reply = handle(*client, session, request);
            } catch (const StandinError &error) {
                EngineProtocol::Writer writer;
                writer.error(error);
                reply = writer.bytes();
            }
            EngineProtocol::sendFrame(client->socket, reply);
            if (last)
                break;
        }
    } catch (const StandinError &) {
        // The client went away, or the engine is stopping.
    }
    int number = 0;
    {
        const std::lock_guard lock(m_mutex);
        // Under the lock the session disappears from m_clients and from the client before it is
        // destroyed, so neither Cancel nor the stop in run can call into a dead Session.
        if (session) {
            number = session->facts().connectionNumber;
            m_clients.erase(number);
        }
        client->session = nullptr;
    }
    session.reset(); // rolls back what the client left open
    {
        const std::lock_guard lock(m_mutex);
        // Removed and closed under one lock: otherwise run could shut down a descriptor number
        // that the system had already given to another connection.
        m_sockets.erase(std::remove(m_sockets.begin(), m_sockets.end(), client), m_sockets.end());
        ::close(client->socket);
    }
    if (number != 0)
        released(client->database);
}

// Gives back the connection that open counted. With -ga a database is forgotten at its last
// connection: of two databases a and b, the end of a's last connection leaves b served, and the
// end of b's then stops the engine. Without -ga the database stays known with a count of 0.
void Engine::released(const std::string &database)
{
    bool stop = false;
    {
        const std::lock_guard lock(m_mutex);
        if (database.empty()) {
            // The utility database closes with its last connection: with -ga an engine that
            // serves nothing else then stops, as after its last database closed.
            stop = m_options.stopAfterLastDatabase && m_databases.empty() && m_clients.empty();
        } else if (--m_connections[database] <= 0 && m_options.stopAfterLastDatabase) {
            m_connections.erase(database);
            m_databases.erase(database);
            stop = m_databases.empty();
        }
    }
    if (stop)
        requestStop();
}

// Reads the Connect request, picks the database and creates the session; the answer goes into
// reply. Nothing is recorded until the Session exists, so a failed attempt changes no map and the
// client may try again.
std::unique_ptr<Session> Engine::open(Client &client, const std::string &request, std::string &reply)
{
    EngineProtocol::Reader reader(request);
    (void)reader.u8();
    SessionSettings settings;
    settings.personality = m_personality;
    settings.serverName = m_options.serverName;
    settings.databaseName = reader.text();
    settings.databaseFile = reader.text();
    settings.user = reader.text();
    settings.password = reader.text();
    settings.connectionName = reader.text();
    settings.commLink = reader.text();
    settings.nodeAddress = reader.text();
    settings.networkServer = settings.commLink == "TCPIP";
    settings.registry = &m_registry;

    std::string key;
    // key stays empty here, which later tells released that no served database was used.
    if (settings.databaseFile.empty() && iequals(settings.databaseName, "utility_db")) {
        settings.utilityDatabase = true;
        settings.utilityPassword = m_utilityPassword;
        if (m_utilityPassword.empty())
            throw StandinError("28000", -103, "Invalid user ID or password");
    } else {
        const std::lock_guard lock(m_mutex);
        if (!settings.databaseFile.empty()) {
            // A file already served keeps its name; another one starts under DBN or its own name.
            for (const auto &[name, file] : m_databases)
                if (file == settings.databaseFile)
                    key = name;
            if (key.empty()) {
                // /data/Orders.db without a name becomes orders; a name in use for a different
                // file is refused.
                key = lower(settings.databaseName.empty()
                                ? std::filesystem::path(settings.databaseFile).stem().string()
                                : settings.databaseName);
                if (m_databases.count(key) > 0)
                    throw StandinError("08001", -84, "A database named " + key + " is already running");
            }
        } else if (!settings.databaseName.empty()) {
            if (m_databases.count(lower(settings.databaseName)) == 0)
                throw StandinError("08001", -83, "Specified database not found");
            key = lower(settings.databaseName);
            settings.databaseFile = m_databases[key];
        } else {
            if (m_databases.empty())
                throw StandinError("08001", -83, "Specified database not found");
            // With neither file nor name the first in map order is taken: of sales and archive it
            // is archive, whatever their order on the command line.
            key = m_databases.begin()->first;
            settings.databaseFile = m_databases.begin()->second;
        }
        settings.databaseName = key;
    }
    // Created outside the lock so that other clients are not held up while it opens.
    auto session = std::make_unique<Session>(settings);
    const std::lock_guard lock(m_mutex);
    if (!key.empty()) {
        m_databases.emplace(key, session->facts().databaseFile);
        ++m_connections[key];
    }
    client.database = key;
    client.session = session.get();
    client.cancelToken = randomToken();
    const DatabaseLink::Facts &facts = session->facts();
    for (const auto &owner : m_sockets)
        if (owner.get() == &client)
            m_clients[facts.connectionNumber] = owner;
    EngineProtocol::Writer writer = ok();
    writer.u32(static_cast<std::uint32_t>(facts.connectionNumber))
        .i64(client.cancelToken)
        .text(facts.serverName)
        .u32(static_cast<std::uint32_t>(m_personality.majorVersion))
        .text(facts.databaseName)
        .text(facts.databaseFile)
        .text(facts.userName);
    reply = writer.bytes();
    return session;
}

std::string Engine::handle(Client &client, std::unique_ptr<Session> &session, const std::string &request)
{
    EngineProtocol::Reader reader(request);
    const auto operation = static_cast<Operation>(reader.u8());
    // Served without a session because it comes on a second connection: the thread of the first is
    // busy in the statement to be stopped. The token from the Connect reply must match, and the
    // answer is ok either way. The lock keeps the session alive during the call.
    if (operation == Operation::Cancel) {
        const auto number = static_cast<int>(reader.u32());
        const std::int64_t token = reader.i64();
        const std::lock_guard lock(m_mutex);
        const auto it = m_clients.find(number);
        if (it != m_clients.end() && it->second->cancelToken == token && it->second->session)
            it->second->session->cancel();
        return ok().bytes();
    }
    if (operation == Operation::Connect) {
        if (session)
            throw StandinError("08002", -1, "Already connected");
        std::string reply;
        session = open(client, request, reply);
        return reply;
    }
    if (operation == Operation::Disconnect)
        return ok().bytes();
    if (!session)
        throw StandinError("08003", -101, "Not connected to a database");
    switch (operation) {
    case Operation::Execute: {
        const std::uint32_t cursor = reader.u32();
        const std::string sql = reader.text();
        std::vector<Value> parameters(reader.u32());
        for (Value &value : parameters)
            value = reader.value();
        const auto timeout = static_cast<int>(reader.u32());
        return ok().result(session->execute(cursor, sql, parameters, timeout)).bytes();
    }
    case Operation::Fetch: {
        const std::uint32_t cursor = reader.u32();
        // A request for 10000 rows gets at most 4096, and the client has to fetch again for the
        // rest.
        const std::uint32_t maxRows = std::min<std::uint32_t>(reader.u32(), 4096);
        const auto timeout = static_cast<int>(reader.u32());
        std::vector<Row> rows;
        const bool more = session->fetch(cursor, maxRows, timeout, rows);
        EngineProtocol::Writer writer = ok();
        writer.u8(more ? 1 : 0).u32(static_cast<std::uint32_t>(rows.size()));
        // Values follow row by row without separators, so the client needs both counts: 3 rows of
        // 2 columns are 6 values. Without rows the width is 0.
        writer.u32(rows.empty() ? 0 : static_cast<std::uint32_t>(rows.front().size()));
        for (const Row &row : rows)
            for (const Value &value : row)
                writer.value(value);
        return writer.bytes();
    }
    case Operation::NextResult: {
        const std::uint32_t cursor = reader.u32();
        const auto timeout = static_cast<int>(reader.u32());
        const std::optional<ResultInfo> next = session->nextResult(cursor, timeout);
        EngineProtocol::Writer writer = ok();
        writer.u8(next ? 1 : 0);
        if (next)
            writer.result(*next);
        return writer.bytes();
    }
    case Operation::CloseCursor:
        session->closeCursor(reader.u32());
        return ok().bytes();
    case Operation::Autocommit:
        session->setAutocommit(reader.u8() != 0);
        return ok().bytes();
    case Operation::EndTransaction:
        session->endTransaction(reader.u8() != 0);
        return ok().bytes();
    case Operation::Ping:
        session->ping();
        return ok().bytes();
    default:
        throw StandinError("08S01", -308, "Unknown request");
    }
}

} // namespace standin
