#pragma once

#include "grid/export/Biff8Stream.h"

#include <QHash>
#include <QList>
#include <QString>

// The shared string table of a BIFF8 workbook (an SST record and its CONTINUE records), written to
// a file as strings arrive so that its size does not count against memory. Equal short strings
// share an entry while a bounded cache remembers them; other strings get an entry of their own
// (the format allows the same text twice). The EXTSST index that goes with the table is kept at
// no more than kMaxBuckets positions by widening its buckets as the table grows.
class Biff8SharedStrings
{
public:
    // Writes the table to a new file at path; throws Exception when it cannot be created.
    explicit Biff8SharedStrings(const QString &path);

    // The index of text in the table, adding it when needed. text holds at most 32,767 characters.
    [[nodiscard]] quint32 add(QStringView text);

    // Completes the table with its counts; after it, path() holds the SST and CONTINUE records whole.
    void finish();
    [[nodiscard]] const QString &path() const { return m_stream.path(); }
    [[nodiscard]] qint64 size() const { return m_stream.position(); }
    // The EXTSST record's data for a table that starts at offset tableOffset of the workbook stream.
    [[nodiscard]] QByteArray extSst(qint64 tableOffset) const;

    static constexpr int kMaxBuckets = 1024;
    // Strings longer than this are never looked up in the cache.
    static constexpr int kCachedLength = 64;
    // The cache starts over when it holds this many strings.
    static constexpr int kCacheEntries = 100000;

private:
    void closeRecord();
    void openContinue();
    [[nodiscard]] qsizetype room() const { return Biff8Stream::kMaxRecordData - m_record.size(); }

    struct Bucket
    {
        qint64 recordStart;     // offset of the record's header in the table
        quint16 offsetInRecord; // from the record's header to the string
    };

    Biff8Stream m_stream;
    QByteArray m_record; // data of the record being filled
    qint64 m_recordStart = 0;
    quint32 m_total = 0;
    quint32 m_unique = 0;
    QHash<QString, quint32> m_cache;
    QList<Bucket> m_buckets;
    quint32 m_bucketSize = 8;
};
