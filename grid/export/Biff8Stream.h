#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstring>

// Little-endian encoding of BIFF8 record fields into a byte array.
class Biff8Bytes
{
public:
    explicit Biff8Bytes(QByteArray &target)
        : m_target(target)
    {
    }

    void u8(quint8 v) { m_target.append(char(v)); }
    void u16(quint16 v)
    {
        const char b[2] = {char(v & 0xFF), char(v >> 8)};
        m_target.append(b, 2);
    }
    void u32(quint32 v)
    {
        u16(quint16(v & 0xFFFF));
        u16(quint16(v >> 16));
    }
    void f64(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        u32(quint32(bits & 0xFFFFFFFFu));
        u32(quint32(bits >> 32));
    }
    // A record header: type and the length of the data that follows it.
    void header(quint16 type, quint16 length)
    {
        u16(type);
        u16(length);
    }

    // An XLUnicodeString: 16-bit character count, option byte, then one byte per character when
    // every character fits in Latin-1, else UTF-16LE. The caller keeps the whole string within one
    // record.
    void unicodeString(QStringView text);
    // A ShortXLUnicodeString: as unicodeString() with an 8-bit count (at most 255 characters).
    void shortUnicodeString(QStringView text);
    // The characters of text from 'from' on, count of them, compressed or not.
    void characters(QStringView text, qsizetype from, qsizetype count, bool wide);

    [[nodiscard]] static bool needsWideCharacters(QStringView text);

private:
    QByteArray &m_target;
};

// A BIFF8 record stream spilled to a file: records gather in a buffer that goes to the file as it
// fills, so memory stays the same however many records are written. Earlier bytes can be patched
// in place (the file is seekable). Every write failure throws Exception with the file's reason.
class Biff8Stream
{
public:
    // Creates (truncates) the file at path; throws Exception when it cannot be opened.
    explicit Biff8Stream(const QString &path);

    // The largest data length of one BIFF8 record; longer data continues in CONTINUE records.
    static constexpr int kMaxRecordData = 8224;

    // Appends a whole record.
    void record(quint16 type, const QByteArray &data);
    // The buffer the next bytes go to, for callers that encode a record in place; call
    // flushIfFull() after appending.
    [[nodiscard]] Biff8Bytes bytes() { return Biff8Bytes(m_buffer); }
    void flushIfFull()
    {
        if (m_buffer.size() >= kFlushBytes)
            flush();
    }

    // Offset of the next byte from the start of the stream.
    [[nodiscard]] qint64 position() const { return m_flushed + m_buffer.size(); }
    // Overwrites bytes written earlier, starting at offset.
    void patch(qint64 offset, const QByteArray &bytes);
    // Writes out the buffer; the stream is complete in the file afterwards.
    void flush();
    [[nodiscard]] const QString &path() const { return m_path; }

private:
    static constexpr qsizetype kFlushBytes = 256 * 1024;

    [[noreturn]] void fail(const QString &what) const;

    QString m_path;
    QFile m_file;
    QByteArray m_buffer;
    qint64 m_flushed = 0;
};
