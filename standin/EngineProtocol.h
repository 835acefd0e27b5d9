#pragma once

#include "standin/StandinError.h"
#include "standin/Value.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace standin {

// The messages between a client (RemoteLink) and an engine, over the engine's Unix socket. Each
// message is a frame: a 32-bit little-endian length and that many bytes. A request starts with its
// operation; a reply with a status (0 ok, 1 error with SQLSTATE, native code and message).
//
//   CONNECT   db name, db file, user, password, connection name, comm link, node address
//             -> number, cancel token, server name, server version, db name, db file, user
//   EXECUTE   cursor, sql, parameters, timeout   -> result description
//   FETCH     cursor, max rows, timeout          -> more (u8), rows
//   NEXT      cursor, timeout                    -> has (u8) [, result description]
//   CLOSE     cursor                             -> ok
//   AUTOCOMMIT on (u8) / END commit (u8) / PING  -> ok
//   DISCONNECT                                   -> ok, then the engine closes the socket
//   CANCEL    number, cancel token (on a socket of its own) -> ok
namespace EngineProtocol {

enum class Operation : std::uint8_t {
    Connect = 1,
    Execute,
    Fetch,
    NextResult,
    CloseCursor,
    Autocommit,
    EndTransaction,
    Ping,
    Disconnect,
    Cancel,
};

constexpr std::uint32_t maxFrameBytes = 256u * 1024 * 1024;

// Builds a message.
class Writer
{
public:
    Writer &u8(std::uint8_t value);
    Writer &u32(std::uint32_t value);
    Writer &i64(std::int64_t value);
    Writer &f64(double value);
    Writer &text(std::string_view value);
    Writer &value(const Value &value);
    Writer &result(const ResultInfo &result);
    Writer &error(const StandinError &error);
    [[nodiscard]] const std::string &bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

// Reads a message; throws StandinError 08S01 when the message ends early or is malformed.
class Reader
{
public:
    explicit Reader(std::string bytes)
        : m_bytes(std::move(bytes))
    {
    }
    std::uint8_t u8();
    std::uint32_t u32();
    std::int64_t i64();
    double f64();
    std::string text();
    Value value();
    ResultInfo result();
    // Reads the status; throws the error a reply carries.
    void expectOk();

private:
    void need(std::size_t bytes) const;
    std::string m_bytes;
    std::size_t m_position = 0;
};

// Sends and receives frames on a connected socket. Failures of the socket throw 08S01.
void sendFrame(int socket, const std::string &payload);
[[nodiscard]] std::string receiveFrame(int socket);

// Connects to a server's socket; -1 when nothing listens there.
[[nodiscard]] int connectTo(const std::string &socketPath);

} // namespace EngineProtocol
} // namespace standin
