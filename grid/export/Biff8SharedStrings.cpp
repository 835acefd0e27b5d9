/*
 * Strings are encoded into one open record as they arrive, and each full record goes to the
 * stream, so only that record, the cache and the index positions stay in memory. When room runs
 * out, even in the middle of a string, add() closes the record and opens a CONTINUE. finish()
 * comes once, after the last add() and before size(), path() or extSst() are relied on, because
 * the last record and the counts are written only then.
 */
#include "grid/export/Biff8SharedStrings.h"

namespace {

constexpr quint16 kSst = 0x00FC;
constexpr quint16 kContinue = 0x003C;
// cch and the option byte, which never split over two records.
constexpr qsizetype kStringHeader = 3;

} // namespace

Biff8SharedStrings::Biff8SharedStrings(const QString &path)
    : m_stream(path)
{
    m_record.reserve(Biff8Stream::kMaxRecordData);
    // cstTotal and cstUnique, filled in by finish().
    m_record.fill('\0', 8);
}

quint32 Biff8SharedStrings::add(QStringView text)
{
    // Counts every call, cache hits included, while m_unique counts only the entries written.
    ++m_total;
    const bool cached = text.size() <= kCachedLength;
    if (cached) {
        const auto found = m_cache.constFind(text.toString());
        if (found != m_cache.constEnd())
            return found.value();
    }

    const bool wide = Biff8Bytes::needsWideCharacters(text);
    const qsizetype charSize = wide ? 2 : 1;
    if (room() < kStringHeader + (text.isEmpty() ? 0 : charSize)) {
        closeRecord();
        openContinue();
    }

    // Every m_bucketSize-th entry gets an index position. At entry 8192, 1024 buckets of 8 are
    // full; dropping every other one leaves 512 buckets of 16, and 8192 is still a bucket's first
    // entry.
    if (m_unique % m_bucketSize == 0) {
        if (m_buckets.size() == kMaxBuckets) {
            QList<Bucket> kept;
            kept.reserve(kMaxBuckets);
            for (qsizetype i = 0; i < m_buckets.size(); i += 2)
                kept.append(m_buckets.at(i));
            m_buckets = std::move(kept);
            m_bucketSize *= 2;
        }
        if (m_unique % m_bucketSize == 0)
            m_buckets.append({m_recordStart, quint16(4 + m_record.size())});
    }

    Biff8Bytes out(m_record);
    out.u16(quint16(text.size()));
    out.u8(wide ? 0x01 : 0x00);
    qsizetype written = 0;
    while (written < text.size()) {
        qsizetype count = std::min(text.size() - written, room() / charSize);
        // A surrogate pair stays in one record.
        if (wide && written + count < text.size() && count > 1 &&
            text.at(written + count - 1).isHighSurrogate())
            --count;
        out.characters(text, written, count, wide);
        written += count;
        if (written < text.size()) {
            closeRecord();
            openContinue();
            // A CONTINUE that resumes a string repeats the option byte; 8223 bytes then remain,
            // enough for 4111 wide characters.
            out.u8(wide ? 0x01 : 0x00);
        }
    }

    const quint32 index = m_unique++;
    if (cached) {
        if (m_cache.size() >= kCacheEntries)
            m_cache.clear();
        m_cache.insert(text.toString(), index);
    }
    return index;
}

void Biff8SharedStrings::closeRecord()
{
    m_stream.record(m_recordStart == 0 && m_stream.position() == 0 ? kSst : kContinue, m_record);
    m_record.clear();
}

void Biff8SharedStrings::openContinue()
{
    m_recordStart = m_stream.position();
}

void Biff8SharedStrings::finish()
{
    closeRecord();
    QByteArray counts;
    Biff8Bytes out(counts);
    out.u32(m_total);
    out.u32(m_unique);
    // Offset 4 skips the SST header and lands on the eight bytes the constructor reserved.
    m_stream.patch(4, counts);
    m_stream.flush();
}

QByteArray Biff8SharedStrings::extSst(qint64 tableOffset) const
{
    QByteArray data;
    Biff8Bytes out(data);
    out.u16(quint16(m_bucketSize));
    for (const Bucket &bucket : m_buckets) {
        out.u32(quint32(tableOffset + bucket.recordStart + bucket.offsetInRecord));
        out.u16(bucket.offsetInRecord);
        out.u16(0);
    }
    return data;
}
