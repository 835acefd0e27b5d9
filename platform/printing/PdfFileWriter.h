#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

class QIODevice;

// The objects of a PDF file written one after another to a device, with the cross-reference table
// and trailer at the end. Numbers are handed out before their objects are written, so that an
// object can refer to one that comes later (a page to its parent, a font to its program). Output
// is buffered in pieces of a few hundred kilobytes; the first write that fails is remembered and
// everything after it is dropped.
class PdfFileWriter
{
public:
    explicit PdfFileWriter(QIODevice &out);

    // A number for an object written later with begin() or writeObject().
    [[nodiscard]] int reserve();
    // Starts object `number` ("n 0 obj"); the body is appended with add() and ended by end().
    void begin(int number);
    void end();
    void add(QByteArrayView bytes) { m_buffer.append(bytes); }
    // An object whose whole body is given.
    void writeObject(int number, const QByteArray &body);
    // A stream object, deflated: `dictionary` holds the entries besides /Length and /Filter.
    void writeStream(int number, const QByteArray &dictionary, QByteArrayView data);
    // A stream whose data are already deflated.
    void writeDeflated(int number, const QByteArray &dictionary, QByteArrayView deflated);
    // The cross-reference table and the trailer; then the buffer is flushed. False when any write
    // failed (errorString() has the device's reason).
    [[nodiscard]] bool finish(int root, int info);
    [[nodiscard]] bool failed() const { return m_failed; }
    [[nodiscard]] const QString &errorString() const { return m_error; }

    // Deflates data at a zlib level (1 fastest .. 9 smallest).
    [[nodiscard]] static QByteArray deflate(QByteArrayView data, int level);

private:
    void flushIfLarge();
    void flush();

    QIODevice &m_out;
    QByteArray m_buffer;
    qint64 m_written = 0;          // bytes handed to the device before the buffer
    std::vector<qint64> m_offsets; // by object number - 1; -1 until written
    bool m_failed = false;
    QString m_error;
};
