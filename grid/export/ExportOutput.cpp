/*
 * Encodes text as UTF-8 at the tail of one reusable byte buffer and hands that buffer to the
 * device once it reaches the threshold. Escaping copies unchanged runs whole and breaks them at
 * characters that need a replacement. Bytes below the threshold wait in memory, so the last ones
 * reach the device through an explicit flush().
 */
#include "grid/export/ExportOutput.h"

#include "platform/Exception.h"
#include "platform/WriteFully.h"

#include <QIODevice>

ExportOutput::ExportOutput(QIODevice &device)
    : m_device(device)
    , m_encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless)
{
    // The slack lets an append of up to 4096 bytes cross the threshold without a reallocation.
    m_buffer.reserve(kFlushBytes + 4096);
}

void ExportOutput::appendUtf8(QStringView text)
{
    const qsizetype used = m_buffer.size();
    // Grows by the encoder's worst case, then cuts back to the end it returns.
    m_buffer.resize(used + m_encoder.requiredSpace(text.size()));
    char *end = m_encoder.appendToBuffer(m_buffer.data() + used, text);
    m_buffer.resize(end - m_buffer.constData());
    flushIfFull();
}

void ExportOutput::flush()
{
    if (m_buffer.isEmpty())
        return;
    if (!WriteFully(m_device, m_buffer))
        throw Exception(QStringLiteral("Could not write the export file: %1").arg(m_device.errorString()));
    // resize(0) keeps the capacity for the next round, which clear() would release.
    m_buffer.resize(0);
}

void ExportOutput::appendEscaped(QStringView text, bool attribute)
{
    qsizetype from = 0;
    // from marks the start of the run not yet written. For "a<b", i = 1 writes "a" and "&lt;" and
    // sets from to 2; the last line writes "b".
    auto replace = [&](qsizetype i, QByteArrayView by) {
        appendUtf8(text.mid(from, i - from));
        append(by);
        from = i + 1;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u >= u'?' && u < 0xD800)
            continue;
        switch (u) {
        case u'&':
            replace(i, "&amp;");
            continue;
        case u'<':
            replace(i, "&lt;");
            continue;
        case u'>':
            replace(i, "&gt;");
            continue;
        case u'"':
            replace(i, "&quot;");
            continue;
        case u'\r': // readers turn a raw one into a line feed
            replace(i, "&#13;");
            continue;
        case u'\t':
        case u'\n':
            if (attribute)
                replace(i, u == u'\t' ? "&#9;" : "&#10;");
            continue;
        default:
            break;
        }
        if (u < 0x20 || u == 0xFFFE || u == 0xFFFF) {
            replace(i, "\xEF\xBF\xBD");
        } else if (QChar::isHighSurrogate(u)) {
            // Stepping over the low half keeps a valid pair in the run; the next pass would
            // otherwise take it for an unpaired one.
            if (i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode()))
                ++i;
            else
                replace(i, "\xEF\xBF\xBD");
        } else if (QChar::isLowSurrogate(u)) {
            replace(i, "\xEF\xBF\xBD");
        }
    }
    appendUtf8(text.mid(from));
}
