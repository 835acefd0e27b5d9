/*
 * Turns the parsed attributes of a connection string into an open DatabaseLink. connect() first
 * settles the personality, whose dialect picks one of two helpers: connectAnywhere() probes engine
 * sockets and yields a RemoteLink or an in-process Session, while connectSqlServer() maps server
 * and database to a file and yields a Session. Sessions opened here get a pointer to one shared
 * registry, RemoteLinks only a request. Probing and opening are separate steps, so an engine found
 * running may be gone when the link is made.
 */
#include "standin/ConnectionRouter.h"

#include "standin/DatabaseCreator.h"
#include "standin/EngineProtocol.h"
#include "standin/PasswordHasher.h"
#include "standin/RemoteLink.h"
#include "standin/RuntimeFolder.h"
#include "standin/Session.h"
#include "standin/SessionRegistry.h"
#include "standin/TextUtilities.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace standin {

namespace {

StandinError serverNotFound()
{
    return {"08001", -100, "Database server not found"};
}

// Tries a real connection, because a socket file can outlive the engine that made it. The probe
// socket is closed at once; a RemoteLink later gets only the path.
bool engineRunning(const std::string &name)
{
    const int socket = EngineProtocol::connectTo(RuntimeFolder::socketPath(name));
    if (socket < 0)
        return false;
    ::close(socket);
    return true;
}

std::vector<std::string> runningEngines()
{
    std::vector<std::string> running;
    for (const std::string &name : RuntimeFolder::serverNames())
        if (engineRunning(name))
            running.push_back(name);
    return running;
}

// An empty name stays empty, since connectAnywhere() reads that as no DBF given. A relative name
// is resolved against this process's current folder, which an engine need not share.
std::string absolutePath(const std::string &file)
{
    if (file.empty())
        return file;
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(file, error);
    return error ? file : path.lexically_normal().string();
}

// Any other text counts as no, including the empty one of a missing attribute.
bool isYes(const std::string &value)
{
    const std::string folded = lower(trim(value));
    return folded == "yes" || folded == "true" || folded == "1" || folded == "sspi";
}

// "tcp:HOST\INSTANCE,1433" and the local spellings "(local)", "." become a file-system name.
std::string serverFolderName(std::string server)
{
    server = lower(trim(server));
    if (server.rfind("tcp:", 0) == 0 || server.rfind("np:", 0) == 0 || server.rfind("lpc:", 0) == 0)
        server = server.substr(server.find(':') + 1);
    // The port is cut before the instance is split off, or it would end up in the folder name:
    // "tcp:HOST\INSTANCE,1433" is "host\instance" from here on and gives "host_instance".
    if (const std::size_t comma = server.find(','); comma != std::string::npos)
        server.resize(comma);
    std::string host = server;
    std::string instance;
    if (const std::size_t slash = server.find('\\'); slash != std::string::npos) {
        host = server.substr(0, slash);
        instance = server.substr(slash + 1);
    }
    // The local spellings must meet in one folder, else one server would show different databases:
    // ".\Dev" and "(local)\dev" both give "localhost_dev".
    if (host.empty() || host == "(local)" || host == "." || host == "127.0.0.1" || host == "localhost")
        host = "localhost";
    std::string name = instance.empty() ? host : host + "_" + instance;
    // A slash becomes "_" too, so the name stays a single path component.
    for (char &c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.'))
            c = '_';
    return name;
}

// Tries the routes in a fixed order: network host, running engine named by ENG, database file,
// only running engine. Both ways to an engine share one request, so its link fields must be set
// before throughEngine() builds the RemoteLink from it.
std::unique_ptr<DatabaseLink> connectAnywhere(const ConnectionString &attributes,
                                              const Personality &personality)
{
    RemoteLink::Request request;
    request.user = attributes.value({"UID", "UserID", "User"});
    request.password = attributes.value({"PWD", "Password"});
    request.databaseName = attributes.value({"DBN", "DatabaseName"});
    request.databaseFile = absolutePath(attributes.value({"DBF", "DatabaseFile"}));
    request.connectionName = attributes.value({"CON", "ConnectionName"});
    const std::string engine = attributes.value({"ENG", "ServerName", "EngineName"});
    const std::optional<std::string> host = attributes.networkHost();

    auto throughEngine = [&](const std::string &name) -> std::unique_ptr<DatabaseLink> {
        request.socketPath = RuntimeFolder::socketPath(name);
        return std::make_unique<RemoteLink>(request);
    };
    // Without ENG the choice must be unambiguous: no engine and several engines both throw, with
    // different messages.
    auto onlyEngine = [&]() -> std::string {
        const std::vector<std::string> running = runningEngines();
        if (running.size() != 1)
            throw running.empty()
                ? serverNotFound()
                : StandinError("08001", -100,
                               "Database server not found: several servers run; name one with ENG");
        return running.front();
    };

    // The host is only recorded in the request; the socket path still comes from the engine name.
    // An ENG given here is not probed first.
    if (host) {
        request.networkServer = true;
        request.commLink = "TCPIP";
        request.nodeAddress = host->empty() ? "localhost" : *host;
        return throughEngine(engine.empty() ? onlyEngine() : engine);
    }
    request.commLink = "local";
    if (!engine.empty() && engineRunning(engine))
        return throughEngine(engine);
    // Reached when ENG is unset or not running. DBF=/data/sales.db alone gives the server name
    // "sales", with ENG=main it is "main". Without ENG the file opens here even while an engine
    // runs.
    if (!request.databaseFile.empty()) {
        SessionSettings settings;
        settings.personality = personality;
        settings.serverName =
            engine.empty() ? std::filesystem::path(request.databaseFile).stem().string() : engine;
        settings.databaseFile = request.databaseFile;
        settings.databaseName = request.databaseName;
        settings.user = request.user;
        settings.password = request.password;
        settings.connectionName = request.connectionName;
        settings.registry = &ConnectionRouter::inProcessRegistry();
        return std::make_unique<Session>(settings);
    }
    // With no file to open and the named engine down, failing here keeps the request from reaching
    // some other engine through onlyEngine().
    if (!engine.empty())
        throw serverNotFound();
    return throughEngine(onlyEngine());
}

std::unique_ptr<DatabaseLink> connectSqlServer(const ConnectionString &attributes,
                                               const Personality &personality)
{
    const std::string server = attributes.value({"SERVER", "Address", "Addr"});
    std::string database = attributes.value({"DATABASE", "Initial Catalog"});
    if (database.empty())
        database = "master";
    const std::string folder = ConnectionRouter::sqlServerFolder() + "/" + serverFolderName(server);
    std::error_code error;
    // A folder that exists already is no error, so each connection can repeat this step.
    std::filesystem::create_directories(folder, error);
    if (error)
        throw StandinError("08001", 53, "Cannot reach the server folder " + folder + ": " + error.message());
    const std::string master = folder + "/master.sqlite";
    if (!std::filesystem::exists(master, error)) {
        // A login "sa" that cannot connect until someone sets its password.
        const PasswordHasher::Hash unknown = PasswordHasher::hash(std::to_string(::getpid()) + folder);
        DatabaseCreator::create(master, "sa", unknown.hash);
    }
    SessionSettings settings;
    settings.personality = personality;
    settings.serverName = server.empty() ? "localhost" : server;
    settings.networkServer = true;
    settings.commLink = "TCPIP";
    settings.databaseName = database;
    // The file name is folded, so DATABASE=Sales and DATABASE=SALES open the same sales.sqlite,
    // while databaseName keeps the client's spelling.
    settings.databaseFile = folder + "/" + lower(database) + ".sqlite";
    settings.trusted = isYes(attributes.value({"Trusted_Connection", "Integrated Security"}));
    settings.user = attributes.value({"UID", "User ID", "User"});
    settings.password = attributes.value({"PWD", "Password"});
    settings.connectionName = attributes.value({"APP", "Application Name"});
    settings.sqlServerFolder = folder;
    settings.registry = &ConnectionRouter::inProcessRegistry();
    return std::make_unique<Session>(settings);
}

} // namespace

Personality ConnectionRouter::personality(const ConnectionString &attributes)
{
    std::string name = attributes.value({"DriverName"});
    if (name.empty()) {
        const std::string driver = attributes.value({"DRIVER"});
        // A slash marks DRIVER as a library path, which does not tell the dialect, so the name
        // stays empty and the next check throws.
        if (driver.find('/') == std::string::npos)
            name = driver;
    }
    if (name.empty())
        throw StandinError(
            "08001", -95, "The stand-in driver needs DriverName=<driver name> when it is loaded by its path");
    const std::optional<Personality> found = Personality::forDriverName(name);
    if (!found) {
        std::string known;
        for (const std::string &driverName : Personality::driverNames())
            known += (known.empty() ? "" : ", ") + driverName;
        throw StandinError("08001", -95,
                           "Unknown driver name '" + name + "'; the stand-in answers to " + known);
    }
    return *found;
}

std::unique_ptr<DatabaseLink> ConnectionRouter::connect(const ConnectionString &attributes)
{
    const Personality found = personality(attributes);
    if (found.dialect == Dialect::SqlServer)
        return connectSqlServer(attributes, found);
    return connectAnywhere(attributes, found);
}

// The local static is built on the first call, and sessions of both dialects are given this same
// registry.
SessionRegistry &ConnectionRouter::inProcessRegistry()
{
    static SessionRegistry registry;
    return registry;
}

// The first variable is taken as it stands, the others get a subfolder appended; either of the
// first two counts as unset when empty. With only HOME=/home/a the result is
// /home/a/.local/share/quillon-standin/mssql. The environment is read anew on each call.
std::string ConnectionRouter::sqlServerFolder()
{
    if (const char *own = std::getenv("QUILLON_STANDIN_MSSQL_DIR"); own && *own)
        return own;
    if (const char *data = std::getenv("XDG_DATA_HOME"); data && *data)
        return std::string(data) + "/quillon-standin/mssql";
    const char *home = std::getenv("HOME");
    return std::string(home ? home : "/tmp") + "/.local/share/quillon-standin/mssql";
}

} // namespace standin
