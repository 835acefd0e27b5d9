/*
 * Record fields are encoded little-endian into a byte array, and whole records collect in a buffer
 * that is appended to a file once it reaches kFlushBytes. A stream position is the flushed byte
 * count plus the buffer's size, so patch() can tell from an offset whether the bytes are still in
 * memory or already in the file. A reader that opens the file by its path needs flush() first.
 */
#include "grid/export/Biff8Stream.h"

#include "platform/Exception.h"

#include <QCoreApplication>

void Biff8Bytes::unicodeString(QStringView text)
{
    const bool wide = needsWideCharacters(text);
    u16(quint16(text.size()));
    u8(wide ? 0x01 : 0x00);
    characters(text, 0, text.size(), wide);
}

void Biff8Bytes::shortUnicodeString(QStringView text)
{
    const bool wide = needsWideCharacters(text);
    u8(quint8(text.size()));
    u8(wide ? 0x01 : 0x00);
    characters(text, 0, text.size(), wide);
}

void Biff8Bytes::characters(QStringView text, qsizetype from, qsizetype count, bool wide)
{
    // The range is not checked here. When wide is false every character must be at most 0xFF,
    // since only the low byte is kept; wide, U+20AC becomes the bytes AC 20.
    const QChar *chars = text.data() + from;
    if (wide) {
        const qsizetype start = m_target.size();
        m_target.resize(start + count * 2);
        char *out = m_target.data() + start;
        for (qsizetype i = 0; i < count; ++i) {
            const char16_t c = chars[i].unicode();
            out[2 * i] = char(c & 0xFF);
            out[2 * i + 1] = char(c >> 8);
        }
    } else {
        const qsizetype start = m_target.size();
        m_target.resize(start + count);
        char *out = m_target.data() + start;
        for (qsizetype i = 0; i < count; ++i)
            out[i] = char(chars[i].unicode());
    }
}

bool Biff8Bytes::needsWideCharacters(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0xFF)
            return true;
    }
    return false;
}

Biff8Stream::Biff8Stream(const QString &path)
    : m_path(path)
    , m_file(path)
{
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::Truncate))
        fail(QCoreApplication::translate("ExcelWriter", "Cannot create the temporary file %1"));
    m_buffer.reserve(kFlushBytes + kMaxRecordData + 4);
}

void Biff8Stream::record(quint16 type, const QByteArray &data)
{
    Biff8Bytes out(m_buffer);
    out.header(type, quint16(data.size()));
    m_buffer.append(data);
    flushIfFull();
}

void Biff8Stream::patch(qint64 offset, const QByteArray &bytes)
{
    // The patched bytes must have been written before: this overwrites and never extends the
    // buffer.
    if (offset >= m_flushed) {
        std::memcpy(m_buffer.data() + (offset - m_flushed), bytes.constData(), size_t(bytes.size()));
        return;
    }
    // A patch that starts in the file may reach into the buffer, so the buffer goes out first. The
    // seek back to m_flushed makes the next flush append again.
    flush();
    if (!m_file.seek(offset) || m_file.write(bytes) != bytes.size() || !m_file.seek(m_flushed))
        fail(QCoreApplication::translate("ExcelWriter", "Cannot write the temporary file %1"));
}

void Biff8Stream::flush()
{
    if (m_buffer.isEmpty())
        return;
    if (m_file.write(m_buffer) != m_buffer.size() || !m_file.flush())
        fail(QCoreApplication::translate("ExcelWriter", "Cannot write the temporary file %1"));
    m_flushed += m_buffer.size();
    m_buffer.clear();
}

void Biff8Stream::fail(const QString &what) const
{
    throw Exception(what.arg(m_path) + QStringLiteral(": ") + m_file.errorString());
}
