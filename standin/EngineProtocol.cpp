/*
 * Packs requests and replies into bytes and moves them over a stream socket as frames, each a
 * 4-byte length and its payload. Writer appends fields to a buffer and Reader takes them off in
 * the same order; fields carry no names, so both ends must agree on the sequence. Numbers go low
 * byte first. A lost connection or a malformed message is reported as a StandinError.
 */
#include "standin/EngineProtocol.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace standin::EngineProtocol {

namespace {

StandinError malformed()
{
    return {"08S01", -308, "Connection was terminated: the server sent a malformed message"};
}

// send may take only part of the data, so the loop goes on from there. MSG_NOSIGNAL turns a
// vanished peer into an error instead of a signal.
void writeAll(int socket, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::send(socket, data, size, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            throw StandinError::connectionLost();
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void readAll(int socket, char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t got = ::recv(socket, data, size, 0);
        if (got < 0 && errno == EINTR)
            continue;
        // 0 means the peer has closed; this is how serve learns that its client has gone.
        if (got <= 0)
            throw StandinError::connectionLost();
        data += got;
        size -= static_cast<std::size_t>(got);
    }
}

} // namespace

Writer &Writer::u8(std::uint8_t value)
{
    m_bytes += static_cast<char>(value);
    return *this;
}

// Low byte first whatever the machine: 258 is sent as 2, 1, 0, 0.
Writer &Writer::u32(std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        m_bytes += static_cast<char>((value >> shift) & 0xFF);
    return *this;
}

Writer &Writer::i64(std::int64_t value)
{
    const auto bits = static_cast<std::uint64_t>(value);
    for (int shift = 0; shift < 64; shift += 8)
        m_bytes += static_cast<char>((bits >> shift) & 0xFF);
    return *this;
}

Writer &Writer::f64(double value)
{
    std::int64_t bits = 0;
    // The bit pattern is copied, not converted, so the number arrives exactly.
    std::memcpy(&bits, &value, sizeof bits);
    return i64(bits);
}

Writer &Writer::text(std::string_view value)
{
    // The length counts bytes, so the text may contain zeros: ab is 2, 0, 0, 0 and the two
    // letters.
    u32(static_cast<std::uint32_t>(value.size()));
    m_bytes.append(value);
    return *this;
}

Writer &Writer::value(const Value &value)
{
    // The type byte tells Reader::value what follows; for Null it is all there is.
    u8(static_cast<std::uint8_t>(value.type));
    switch (value.type) {
    case Value::Type::Integer:
        return i64(value.integer);
    case Value::Type::Real:
        return f64(value.real);
    case Value::Type::Text:
    case Value::Type::Blob:
        return text(value.bytes);
    case Value::Type::Null:
        break;
    }
    return *this;
}

Writer &Writer::result(const ResultInfo &result)
{
    i64(result.rowsAffected);
    u32(static_cast<std::uint32_t>(result.columns.size()));
    for (const ColumnInfo &column : result.columns) {
        text(column.name);
        u8(static_cast<std::uint8_t>(column.type));
        u32(column.size);
        u8(column.digits);
        u8(column.nullable ? 1 : 0);
    }
    return *this;
}

Writer &Writer::error(const StandinError &error)
{
    u8(1);
    text(error.sqlState());
    i64(error.nativeCode());
    return text(error.what());
}

void Reader::need(std::size_t bytes) const
{
    // m_position never passes the end, so the difference cannot wrap below 0.
    if (m_bytes.size() - m_position < bytes)
        throw malformed();
}

std::uint8_t Reader::u8()
{
    need(1);
    return static_cast<std::uint8_t>(m_bytes[m_position++]);
}

std::uint32_t Reader::u32()
{
    need(4);
    std::uint32_t value = 0;
    // The cast to unsigned char comes first because a signed char of 0xFF would spread its sign
    // over the upper bytes.
    for (int i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(m_bytes[m_position++])) << (8 * i);
    return value;
}

std::int64_t Reader::i64()
{
    need(8);
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(m_bytes[m_position++])) << (8 * i);
    return static_cast<std::int64_t>(value);
}

double Reader::f64()
{
    const std::int64_t bits = i64();
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string Reader::text()
{
    const std::uint32_t size = u32();
    // substr would quietly return less if the message were short.
    need(size);
    std::string value = m_bytes.substr(m_position, size);
    m_position += size;
    return value;
}

Value Reader::value()
{
    const auto type = static_cast<Value::Type>(u8());
    switch (type) {
    case Value::Type::Null:
        return Value::null();
    case Value::Type::Integer:
        return Value::ofInteger(i64());
    case Value::Type::Real:
        return Value::ofReal(f64());
    case Value::Type::Text:
        return Value::ofText(text());
    case Value::Type::Blob:
        return Value::ofBlob(text());
    }
    throw malformed();
}

ResultInfo Reader::result()
{
    ResultInfo result;
    result.rowsAffected = i64();
    const std::uint32_t count = u32();
    // The columns are added one by one rather than reserved from count, so a wrong count fails at
    // the first missing byte.
    for (std::uint32_t i = 0; i < count; ++i) {
        ColumnInfo column;
        column.name = text();
        const std::uint8_t type = u8();
        if (type > static_cast<std::uint8_t>(ColumnType::Bit))
            throw malformed();
        column.type = static_cast<ColumnType>(type);
        column.size = u32();
        column.digits = u8();
        column.nullable = u8() != 0;
        result.columns.push_back(std::move(column));
    }
    return result;
}

// Returns on status 0 with the reader at the start of the data; for 1 it rebuilds the error that
// Writer::error packed and throws it on this side.
void Reader::expectOk()
{
    const std::uint8_t status = u8();
    if (status == 0)
        return;
    if (status != 1)
        throw malformed();
    // Read one after another, as the order in which call arguments are evaluated is not fixed.
    std::string state = text();
    const auto native = static_cast<int>(i64());
    throw StandinError(std::move(state), native, text());
}

void sendFrame(int socket, const std::string &payload)
{
    std::string frame;
    frame.reserve(payload.size() + 4);
    const auto size = static_cast<std::uint32_t>(payload.size());
    for (int shift = 0; shift < 32; shift += 8)
        frame += static_cast<char>((size >> shift) & 0xFF);
    frame += payload;
    writeAll(socket, frame.data(), frame.size());
}

std::string receiveFrame(int socket)
{
    unsigned char header[4];
    readAll(socket, reinterpret_cast<char *>(header), sizeof header);
    const std::uint32_t size =
        header[0] | (header[1] << 8) | (header[2] << 16) | (std::uint32_t(header[3]) << 24);
    // Checked before the payload is allocated, so a wrong header cannot demand up to 4 GiB.
    if (size > maxFrameBytes)
        throw malformed();
    std::string payload(size, '\0');
    readAll(socket, payload.data(), size);
    return payload;
}

// Returns a descriptor the caller must close, or -1 for any failure, which run takes as no engine
// listening.
int connectTo(const std::string &socketPath)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.size() >= sizeof address.sun_path) {
        ::close(fd);
        return -1;
    }
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace standin::EngineProtocol
