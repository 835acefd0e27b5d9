#pragma once

#include <QByteArray>
#include <QStringConverter>
#include <QStringView>

class QIODevice;

// A UTF-8 byte buffer in front of a device, for the export writers: text is encoded straight into
// the buffer, which goes to the device whenever it holds more than kFlushBytes, so a writer's memory
// does not grow with the rows it writes. Throws Exception with the device's reason when a write
// fails.
class ExportOutput
{
public:
    explicit ExportOutput(QIODevice &device);

    void append(QByteArrayView bytes)
    {
        m_buffer.append(bytes.data(), bytes.size());
        flushIfFull();
    }
    void append(char c)
    {
        m_buffer.append(c);
        flushIfFull();
    }
    void appendUtf8(QStringView text);
    // The text as XML character data (or, with attribute, as an attribute value in double quotes):
    // &, <, > and " escaped, and characters XML 1.0 cannot hold at all (control characters other
    // than tab and line breaks, unpaired surrogates, U+FFFE, U+FFFF) replaced by U+FFFD. Carriage
    // returns, and in an attribute tabs and line feeds, become character references so that they
    // survive reading.
    void appendEscaped(QStringView text, bool attribute = false);
    // Writes what is buffered; the writers call it from end().
    void flush();

    // The buffer the next bytes go to, for writers that escape as they encode; call flushIfFull()
    // after appending.
    [[nodiscard]] QByteArray &buffer() { return m_buffer; }
    void flushIfFull()
    {
        if (m_buffer.size() >= kFlushBytes)
            flush();
    }

    static constexpr qsizetype kFlushBytes = 64 * 1024;

private:
    QIODevice &m_device;
    QByteArray m_buffer;
    QStringEncoder m_encoder;
};
