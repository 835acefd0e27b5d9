/*
 * Client side of a connection to a database engine over a socket. Each operation writes its fields
 * in a set order, sends them through call and reads the reply in the order the engine wrote it, so
 * both ends must change together. One request runs at a time on the main socket, and a transport
 * failure marks the link dead for good. Only cancel goes round this path, with a short connection
 * of its own.
 */
#include "standin/RemoteLink.h"

#include "standin/EngineProtocol.h"

#include <unistd.h>

namespace standin {

using EngineProtocol::Operation;

namespace {

EngineProtocol::Writer request(Operation operation)
{
    EngineProtocol::Writer writer;
    writer.u8(static_cast<std::uint8_t>(operation));
    return writer;
}

} // namespace

// Connects and logs in as one step. The reply supplies the connection number and token that cancel
// later presents, along with the names kept in m_facts.
RemoteLink::RemoteLink(const Request &connect)
    : m_socketPath(connect.socketPath)
{
    m_socket = EngineProtocol::connectTo(m_socketPath);
    if (m_socket < 0)
        throw StandinError("08001", -100, "Database server not found");
    m_facts.networkServer = connect.networkServer;
    try {
        EngineProtocol::Writer writer = request(Operation::Connect);
        writer.text(connect.databaseName)
            .text(connect.databaseFile)
            .text(connect.user)
            .text(connect.password)
            .text(connect.connectionName)
            .text(connect.commLink)
            .text(connect.nodeAddress);
        EngineProtocol::Reader reply(call(writer.bytes()));
        m_facts.connectionNumber = static_cast<int>(reply.u32());
        m_cancelToken = reply.i64();
        m_facts.serverName = reply.text();
        const int major = static_cast<int>(reply.u32());
        m_facts.databaseName = reply.text();
        m_facts.databaseFile = reply.text();
        m_facts.userName = reply.text();
        // An engine version without a personality is no error; the default Personality is used
        // then.
        m_facts.personality = Personality::forEngineVersion(major).value_or(Personality{});
    } catch (...) {
        ::close(m_socket);
        // The destructor does not run when a constructor throws, so the socket has to be closed
        // here.
        m_socket = -1;
        throw;
    }
}

// Says goodbye only on a live link, and swallows a StandinError because an exception must not
// leave a destructor.
RemoteLink::~RemoteLink()
{
    if (m_socket < 0)
        return;
    if (!m_dead) {
        try {
            (void)call(request(Operation::Disconnect).bytes());
        } catch (const StandinError &) {
            // The engine has gone already: nothing to tell it.
        }
    }
    ::close(m_socket);
}

// Sends one request and returns the reply without its status byte. A second thread gets HY010 at
// once instead of waiting, since interleaved frames would mix up the replies.
std::string RemoteLink::call(const std::string &message)
{
    if (m_dead)
        throw StandinError::connectionLost();
    const std::unique_lock lock(m_callMutex, std::try_to_lock);
    if (!lock.owns_lock())
        throw StandinError("HY010", -1, "Function sequence error: another request is running on this connection");
    std::string bytes;
    try {
        EngineProtocol::sendFrame(m_socket, message);
        bytes = EngineProtocol::receiveFrame(m_socket);
    } catch (const StandinError &) {
        // After a failed exchange the stream's position is unknown, and a late reply could be
        // taken for the next request's, so the link is not used again.
        m_dead = true;
        throw;
    }
    // The reply's status and the rest: the reader is rebuilt by the caller after the status.
    EngineProtocol::Reader reader(bytes);
    // This check stands outside the try block, so an error reported by the engine, such as a
    // failed statement, leaves the link usable.
    reader.expectOk();
    return bytes.substr(1);
}

ResultInfo RemoteLink::execute(std::uint32_t cursor, std::string_view sql,
                               const std::vector<Value> &parameters, int timeoutSeconds)
{
    EngineProtocol::Writer writer = request(Operation::Execute);
    writer.u32(cursor).text(sql).u32(static_cast<std::uint32_t>(parameters.size()));
    for (const Value &value : parameters)
        writer.value(value);
    writer.u32(static_cast<std::uint32_t>(timeoutSeconds));
    EngineProtocol::Reader reply(call(writer.bytes()));
    return reply.result();
}

// Appends to rows without clearing them. The reply holds a flag for further rows, the two counts
// and then the values row by row: 2 rows of 3 columns are six values.
bool RemoteLink::fetch(std::uint32_t cursor, std::size_t maxRows, int timeoutSeconds, std::vector<Row> &rows)
{
    EngineProtocol::Writer writer = request(Operation::Fetch);
    writer.u32(cursor)
        .u32(static_cast<std::uint32_t>(maxRows))
        .u32(static_cast<std::uint32_t>(timeoutSeconds));
    EngineProtocol::Reader reply(call(writer.bytes()));
    const bool more = reply.u8() != 0;
    const std::uint32_t count = reply.u32();
    const std::uint32_t columns = reply.u32();
    for (std::uint32_t r = 0; r < count; ++r) {
        Row row;
        row.reserve(columns);
        for (std::uint32_t c = 0; c < columns; ++c)
            row.push_back(reply.value());
        rows.push_back(std::move(row));
    }
    return more;
}

std::optional<ResultInfo> RemoteLink::nextResult(std::uint32_t cursor, int timeoutSeconds)
{
    EngineProtocol::Writer writer = request(Operation::NextResult);
    writer.u32(cursor).u32(static_cast<std::uint32_t>(timeoutSeconds));
    EngineProtocol::Reader reply(call(writer.bytes()));
    // A zero byte means there are no further results, and no description follows it.
    if (reply.u8() == 0)
        return std::nullopt;
    return reply.result();
}

void RemoteLink::closeCursor(std::uint32_t cursor) noexcept
{
    try {
        EngineProtocol::Writer writer = request(Operation::CloseCursor);
        writer.u32(cursor);
        (void)call(writer.bytes());
    } catch (const StandinError &) {
        // A cursor of a lost connection is gone with it.
    }
}

void RemoteLink::setAutocommit(bool on)
{
    EngineProtocol::Writer writer = request(Operation::Autocommit);
    writer.u8(on ? 1 : 0);
    (void)call(writer.bytes());
}

void RemoteLink::endTransaction(bool commit)
{
    EngineProtocol::Writer writer = request(Operation::EndTransaction);
    writer.u8(commit ? 1 : 0);
    (void)call(writer.bytes());
}

void RemoteLink::ping()
{
    (void)call(request(Operation::Ping).bytes());
}

// Meant to be called while another thread waits in call. That thread holds the mutex and the main
// socket, so the request travels over a second connection and names its target by connection
// number and token.
void RemoteLink::cancel() noexcept
{
    if (m_dead)
        return;
    const int socket = EngineProtocol::connectTo(m_socketPath);
    if (socket < 0)
        return;
    try {
        EngineProtocol::Writer writer = request(Operation::Cancel);
        writer.u32(static_cast<std::uint32_t>(m_facts.connectionNumber)).i64(m_cancelToken);
        EngineProtocol::sendFrame(socket, writer.bytes());
        (void)EngineProtocol::receiveFrame(socket);
    } catch (const StandinError &) {
        // The engine went away meanwhile; the running call will notice.
    }
    ::close(socket);
}

} // namespace standin
