/*
 * Collects numbered PDF objects in a buffer and passes it to the device whenever an object ends
 * with half a megabyte or more waiting. Each number must come from reserve() before begin() uses
 * it, and begin() notes the byte offset that finish() later puts in the cross-reference table.
 * Offsets count both what was flushed and what is still buffered.
 */
#include "platform/printing/PdfFileWriter.h"

#include "platform/WriteFully.h"

#include <QIODevice>

#include <zlib.h>

#include <cstdio>

namespace {

constexpr qsizetype kFlushBytes = 512 * 1024;

} // namespace

PdfFileWriter::PdfFileWriter(QIODevice &out)
    : m_out(out)
{
    m_buffer.reserve(kFlushBytes + 64 * 1024);
    // The binary comment tells transfer programs that the file is not text.
    add("%PDF-1.5\n%\xe2\xe3\xcf\xd3\n");
}

int PdfFileWriter::reserve()
{
    // The first number is 1, since 0 belongs to the table's own free entry; number n has its
    // offset at n - 1.
    m_offsets.push_back(-1);
    return static_cast<int>(m_offsets.size());
}

void PdfFileWriter::begin(int number)
{
    m_offsets[static_cast<std::size_t>(number - 1)] = m_written + m_buffer.size();
    m_buffer.append(QByteArray::number(number));
    add(" 0 obj\n");
}

void PdfFileWriter::end()
{
    add("\nendobj\n");
    flushIfLarge();
}

void PdfFileWriter::writeObject(int number, const QByteArray &body)
{
    begin(number);
    add(body);
    end();
}

void PdfFileWriter::writeStream(int number, const QByteArray &dictionary, QByteArrayView data)
{
    writeDeflated(number, dictionary, deflate(data, Z_DEFAULT_COMPRESSION));
}

void PdfFileWriter::writeDeflated(int number, const QByteArray &dictionary, QByteArrayView deflated)
{
    begin(number);
    add("<<");
    add(dictionary);
    add("/Filter/FlateDecode/Length ");
    // The length counts the deflated bytes alone, without the line break before endstream.
    m_buffer.append(QByteArray::number(deflated.size()));
    add(">>\nstream\n");
    m_buffer.append(deflated);
    add("\nendstream");
    end();
}

bool PdfFileWriter::finish(int root, int info)
{
    // Taken before the table's first byte, for startxref.
    const qint64 xref = m_written + m_buffer.size();
    add("xref\n0 ");
    m_buffer.append(QByteArray::number(static_cast<qsizetype>(m_offsets.size()) + 1));
    add("\n0000000000 65535 f \n");
    // Each entry is exactly 20 bytes with its line end, so a reader can jump to the one it needs.
    char entry[32];
    for (const qint64 offset : m_offsets) {
        // An object reserved and never written is a free entry.
        if (offset < 0)
            std::snprintf(entry, sizeof entry, "0000000000 00000 f \n");
        else
            std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", static_cast<long long>(offset));
        add(entry);
        flushIfLarge();
    }
    add("trailer\n<</Size ");
    m_buffer.append(QByteArray::number(static_cast<qsizetype>(m_offsets.size()) + 1));
    add("/Root ");
    m_buffer.append(QByteArray::number(root));
    add(" 0 R/Info ");
    m_buffer.append(QByteArray::number(info));
    add(" 0 R>>\nstartxref\n");
    m_buffer.append(QByteArray::number(xref));
    add("\n%%EOF\n");
    flush();
    return !m_failed;
}

QByteArray PdfFileWriter::deflate(QByteArrayView data, int level)
{
    // compressBound gives the worst case, so the output has room enough; compress2 then sets size
    // to what was used.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(data.data()),
                  static_cast<uLong>(data.size()), level) != Z_OK)
        size = 0; // only when memory runs out; an empty stream then reads as nothing
    out.resize(static_cast<qsizetype>(size));
    return out;
}

void PdfFileWriter::flushIfLarge()
{
    if (m_buffer.size() >= kFlushBytes)
        flush();
}

void PdfFileWriter::flush()
{
    if (!m_failed && !m_buffer.isEmpty() && !WriteFully(m_out, m_buffer)) {
        m_failed = true;
        m_error = m_out.errorString();
    }
    // Counted and dropped even after a failure: memory stays bounded and the offsets go on adding
    // up.
    m_written += m_buffer.size();
    m_buffer.clear();
}
