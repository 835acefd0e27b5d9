#include "platform/data/ResultSet.h"

#include "platform/data/CellNumbers.h"
#include "platform/data/ColumnStorage.h"

#include <QDate>
#include <QDateTime>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QTime>

#include <sys/mman.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>

// Storage layout. Row r of a column lives at slot r % kRowsPerChunk of chunk r / kRowsPerChunk of
// each of the column's per-row arrays. A chunk is an allocation of its own that never moves once it
// holds kRowsPerChunk rows; only the first chunk grows, doubling from kFirstRows with its rows
// copied, so that a result of a few rows holds a few hundred bytes per column. Every column holds a
// null bitmap (one bit per row, set = null; a new chunk starts all null) and one of:
//   Integer storage (Integer, Boolean): one qint64 per row;
//   Real storage: one double per row;
//   Text storage (Text, Date, Time, DateTime): the UTF-16 code units of the cells packed into
//     blocks, with a 16-bit end position per row (PackedCells below);
//   Blob storage: likewise with bytes.
// A cell of an Integer, Boolean or Real column that the source gave as a value the column cannot
// hold exactly (the text "n/a" in an INTEGER column, 1.5 in an INTEGER column, 2^63-1 in a REAL
// column, 7 in a BOOLEAN column) keeps that value as text in the column's fallback store: a sorted
// list of such rows with their own text blocks, created on the first such cell. Nothing is lost and
// the common case pays nothing but an empty-pointer test.
//
// Chunks past the first and blocks of full size come from the result set's PagePool, which backs a
// large result with huge pages.
//
// The row being built is the one at rowCount(), already in the chunks; its null bits tell which of
// its cells are set. A second set*() of a cell first undoes the first one, and dropping an unfinished
// row undoes each of its set cells, so storage goes back exactly to where the row began.

namespace {

using namespace CellNumbers;

using namespace ColumnStorage;

enum class Storage : quint8 { Integer, Real, Text, Blob };

Storage StorageOf(FieldType type)
{
    switch (type) {
    case FieldType::Integer:
    case FieldType::Boolean:
        return Storage::Integer;
    case FieldType::Real:
        return Storage::Real;
    case FieldType::Blob:
        return Storage::Blob;
    case FieldType::Text:
    case FieldType::Decimal:
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        break;
    }
    return Storage::Text;
}

QString ToQString(const NumberText &text)
{
    return QString::fromLatin1(text.chars, text.length);
}

// Null QStrings and QByteArrays stand for null cells only, whatever the arena's state.
QString NonNullText(QStringView text)
{
    return text.isEmpty() ? QStringLiteral("") : text.toString();
}

QString NonNullText(QLatin1StringView text)
{
    return text.isEmpty() ? QStringLiteral("") : QString(text);
}

QByteArray NonNullBytes(QByteArray bytes)
{
    return bytes.isNull() ? QByteArray("", 0) : bytes;
}

// What ResultSet::visit() hands a visitor besides numbers (qint64 for integers and booleans,
// double for reals).
struct NullCell
{
};
// The stored text of a text-kind cell, or a value that a number column keeps as text.
struct TextCell
{
    QStringView text;
};
// The stored text of a Text column's cell kept a byte a character (every character ASCII).
struct AsciiCell
{
    QLatin1StringView text;
};
struct BlobCell
{
    QByteArrayView bytes;
};

// A visitor made of lambdas, one per kind of cell.
template<class... Visitors>
struct Overloaded : Visitors...
{
    using Visitors::operator()...;
};

// A text cell as value(): a date or time parsed from ISO text, or as its text (even an empty one)
// when it is in another form; any other text never null (a decimal's exact digits, which a double
// would round, and a value that a number column keeps as text).
QVariant TextValue(FieldType type, QStringView text)
{
    if (!IsDateOrTimeType(type))
        return QVariant(NonNullText(text));
    if (type == FieldType::Date) {
        if (const QDate d = QDate::fromString(text, Qt::ISODate); d.isValid())
            return d;
    } else if (type == FieldType::Time) {
        if (const QTime t = QTime::fromString(text, Qt::ISODateWithMs); t.isValid())
            return t;
    } else if (const QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs); dt.isValid()) {
        return dt;
    }
    return QVariant(text.toString());
}

} // namespace

struct ResultSet::Column
{
    Column(FieldType fieldType, PagePool &pagePool)
        : type(fieldType)
        , storage(StorageOf(fieldType))
        , pool(pagePool)
    {
        // A Text column keeps its cells a byte a character for as long as every one is ASCII,
        // and UTF-16 from the first row that is not; dates, times and decimals are UTF-16.
        if (fieldType == FieldType::Text)
            asciiTexts = std::make_unique<PackedCells<char>>(pool);
        else if (storage == Storage::Text)
            texts = std::make_unique<PackedCells<char16_t>>(pool);
        else if (storage == Storage::Blob)
            bytes = std::make_unique<PackedCells<char>>(pool);
    }

    // What appending a cell reads comes first, to share a cache line.
    const FieldType type;
    const Storage storage;
    // The chunks of the row being built.
    quint64 *rowNullWords = nullptr;
    qint64 *rowIntegers = nullptr;
    double *rowReals = nullptr;
    std::unique_ptr<PackedCells<char16_t>> texts;
    // The ASCII cells of a Text column: rows [0, wideFrom); texts holds the rows from wideFrom on.
    std::unique_ptr<PackedCells<char>> asciiTexts;
    qsizetype wideFrom = std::numeric_limits<qsizetype>::max();
    std::vector<qsizetype> capacities; // of every grow(), for a store that starts late
    std::unique_ptr<PackedCells<char>> bytes;
    std::unique_ptr<TextStore> fallback;
    PagePool &pool; // the result set's
    ChunkedArray<quint64, ResultSet::kRowsPerChunk / kBitsPerWord> nullWords;
    PerRow<qint64> integers;
    PerRow<double> reals;

    static qsizetype slot(qsizetype row) { return row % ResultSet::kRowsPerChunk; }
    static quint64 bit(qsizetype row) { return quint64(1) << (row % kBitsPerWord); }

    [[nodiscard]] bool isNull(qsizetype row) const { return nullWords[row / kBitsPerWord] & bit(row); }
    // For the row being built.
    [[nodiscard]] bool isSet(qsizetype row) const
    {
        return !(rowNullWords[slot(row) / kBitsPerWord] & bit(row));
    }
    void markSet(qsizetype row) { rowNullWords[slot(row) / kBitsPerWord] &= ~bit(row); }
    void markNull(qsizetype row) { rowNullWords[slot(row) / kBitsPerWord] |= bit(row); }

    [[nodiscard]] bool isAsciiRow(qsizetype row) const { return asciiTexts && row < wideFrom; }
    [[nodiscard]] QLatin1StringView asciiAt(qsizetype row) const
    {
        const auto cell = asciiTexts->at(row);
        return QLatin1StringView(cell.data, cell.size);
    }
    [[nodiscard]] QStringView textAt(qsizetype row) const
    {
        const auto cell = texts->at(row);
        return QStringView(cell.data, cell.size);
    }
    [[nodiscard]] QByteArrayView blobAt(qsizetype row) const
    {
        const auto cell = bytes->at(row);
        return QByteArrayView(cell.data, cell.size);
    }
    // The fallback text of row, if it has one.
    [[nodiscard]] bool fallbackText(qsizetype row, QStringView &out) const
    {
        return fallback && !fallback->empty() && fallback->find(row, out);
    }

    // Room for rows up to capacity (see ChunkedArray::grow); new rows are null.
    void grow(qsizetype capacity)
    {
        const qsizetype oldWords = nullWords.size();
        nullWords.grow(capacity / kBitsPerWord, pool);
        for (qsizetype w = oldWords; w < nullWords.size(); ++w)
            nullWords[w] = ~quint64(0);
        rowNullWords = nullWords.lastChunk();
        switch (storage) {
        case Storage::Integer:
            integers.grow(capacity, pool);
            rowIntegers = integers.lastChunk();
            break;
        case Storage::Real:
            reals.grow(capacity, pool);
            rowReals = reals.lastChunk();
            break;
        case Storage::Text:
            if (asciiTexts)
                capacities.push_back(capacity);
            if (texts)
                texts->grow(capacity);
            else
                asciiTexts->grow(capacity);
            break;
        case Storage::Blob:
            bytes->grow(capacity);
            break;
        }
    }

    void beginRow(qsizetype row)
    {
        if (texts)
            texts->beginRow(row);
        else if (asciiTexts)
            asciiTexts->beginRow(row);
        else if (bytes)
            bytes->beginRow(row);
    }

    // Empties the cell of the row being built, which is set.
    void undo(qsizetype row)
    {
        if (fallback)
            fallback->undo(row);
        if (texts)
            texts->undo(row);
        else if (asciiTexts)
            asciiTexts->undo(row);
        else if (bytes)
            bytes->undo(row);
        markNull(row);
    }

    // From the row being built on, a Text column's cells go to UTF-16 storage; the ASCII rows
    // before it stay where they are (a view of them stays valid).
    void widen(qsizetype row)
    {
        texts = std::make_unique<PackedCells<char16_t>>(pool);
        for (const qsizetype capacity : capacities)
            texts->grow(capacity);
        capacities.clear();
        capacities.shrink_to_fit();
        texts->beginFirstRow(row);
        wideFrom = row;
    }

    // A text of the row being built in a Text, Date, Time or DateTime column.
    void storeText(qsizetype row, QStringView value)
    {
        if (!texts) {
            if (IsAscii(value)) {
                char *target = value.isEmpty() ? nullptr : asciiTexts->reserve(row, value.size());
                if (target) {
                    for (qsizetype i = 0; i < value.size(); ++i)
                        target[i] = static_cast<char>(value[i].unicode());
                    asciiTexts->commit(row, value.size());
                }
                return;
            }
            widen(row);
        }
        texts->set(row, value.utf16(), value.size());
    }

    static bool IsAscii(QStringView value)
    {
        const char16_t *units = value.utf16();
        char16_t any = 0;
        for (qsizetype i = 0; i < value.size(); ++i)
            any |= units[i];
        return any < 0x80;
    }
    static bool IsAscii(QByteArrayView value)
    {
        unsigned char any = 0;
        for (const char c : value)
            any |= static_cast<unsigned char>(c);
        return any < 0x80;
    }

    void storeFallback(qsizetype row, QStringView text)
    {
        if (!fallback)
            fallback = std::make_unique<TextStore>(pool);
        fallback->append(row, text);
    }

    // A number's text in a Text or Blob column.
    void storeAscii(qsizetype row, std::string_view ascii)
    {
        if (storage == Storage::Blob) {
            bytes->set(row, ascii.data(), static_cast<qsizetype>(ascii.size()));
            return;
        }
        if (!texts) {
            asciiTexts->set(row, ascii.data(), static_cast<qsizetype>(ascii.size()));
            return;
        }
        char16_t wide[sizeof(NumberText::chars)];
        std::copy(ascii.begin(), ascii.end(), wide);
        texts->set(row, wide, static_cast<qsizetype>(ascii.size()));
    }

    void setInteger(qsizetype row, qint64 value)
    {
        switch (storage) {
        case Storage::Integer:
            if (type == FieldType::Boolean && value != 0 && value != 1)
                storeFallback(row, ToQString(FormatInteger(value)));
            else
                rowIntegers[slot(row)] = value;
            break;
        case Storage::Real:
            if (double d = 0; ExactReal(value, d))
                rowReals[slot(row)] = d;
            else
                storeFallback(row, ToQString(FormatInteger(value)));
            break;
        case Storage::Text:
        case Storage::Blob:
            storeAscii(row, FormatInteger(value).view());
            break;
        }
    }

    void setReal(qsizetype row, double value)
    {
        switch (storage) {
        case Storage::Integer:
            if (qint64 i = 0; ExactInteger(value, i) && (type != FieldType::Boolean || i == 0 || i == 1))
                rowIntegers[slot(row)] = i;
            else
                storeFallback(row, ToQString(FormatReal(value)));
            break;
        case Storage::Real:
            rowReals[slot(row)] = value;
            break;
        case Storage::Text:
        case Storage::Blob:
            storeAscii(row, FormatReal(value).view());
            break;
        }
    }

    void setText(qsizetype row, QStringView value)
    {
        switch (storage) {
        case Storage::Integer: {
            bool ok = false;
            if (type == FieldType::Boolean) {
                bool b = false;
                ok = ParseBoolean(value, b);
                if (ok)
                    rowIntegers[slot(row)] = b ? 1 : 0;
            } else {
                const qint64 i = value.toLongLong(&ok);
                if (ok)
                    rowIntegers[slot(row)] = i;
            }
            if (!ok)
                storeFallback(row, value);
            break;
        }
        case Storage::Real: {
            bool ok = false;
            const double d = value.toDouble(&ok);
            if (ok)
                rowReals[slot(row)] = d;
            else
                storeFallback(row, value);
            break;
        }
        case Storage::Text:
            storeText(row, value);
            break;
        case Storage::Blob: {
            const QByteArray utf8 = value.toUtf8();
            bytes->set(row, utf8.constData(), utf8.size());
            break;
        }
        }
    }

    void setUtf8Text(qsizetype row, QByteArrayView value)
    {
        if (storage != Storage::Text) {
            setText(row, DecodeUtf8(value));
            return;
        }
        if (value.isEmpty())
            return;
        if (!texts) {
            if (IsAscii(value)) { // UTF-8 of ASCII is ASCII: no decoding
                asciiTexts->set(row, value.data(), value.size());
                return;
            }
            widen(row);
        }
        char16_t *target = texts->reserve(row, Utf8DecodedRoom(value));
        texts->commit(row, DecodeUtf8(value, target));
    }

    void setBlob(qsizetype row, QByteArrayView value)
    {
        if (storage == Storage::Blob)
            bytes->set(row, value.data(), value.size());
        else
            setText(row, QString::fromUtf8(value));
    }

    // The pool's part is counted by the pool.
    [[nodiscard]] std::size_t heapBytes() const
    {
        return nullWords.heapBytes() + integers.heapBytes() + reals.heapBytes() +
               (texts ? texts->heapBytes() : 0) + (asciiTexts ? asciiTexts->heapBytes() : 0) +
               (bytes ? bytes->heapBytes() : 0) + capacities.capacity() * sizeof(qsizetype) +
               (fallback ? fallback->heapBytes() : 0);
    }
};

struct ResultSet::Pages
{
    PagePool pool;
};

ResultSet::ResultSet(QList<Field> fields)
    : m_fields(std::move(fields))
    , m_pages(std::make_unique<Pages>())
{
    m_columns.reserve(static_cast<std::size_t>(m_fields.size()));
    for (const Field &field : std::as_const(m_fields))
        m_columns.emplace_back(field.type, m_pages->pool);
}

ResultSet::~ResultSet() = default;

bool ResultSet::isNull(qsizetype row, int column) const
{
    Q_ASSERT(row >= 0 && row < m_rowCount);
    return m_columns[static_cast<std::size_t>(column)].isNull(row);
}

// Every reader goes through here: a null cell, then a value kept as text, then what the column's
// storage holds.
template<class Visitor>
decltype(auto) ResultSet::visit(qsizetype row, int column, Visitor &&visitor) const
{
    const Column &c = m_columns[static_cast<std::size_t>(column)];
    if (c.isNull(row))
        return visitor(NullCell{});
    if (QStringView kept; c.fallbackText(row, kept))
        return visitor(TextCell{kept});
    switch (c.storage) {
    case Storage::Integer:
        return visitor(c.integers[row]);
    case Storage::Real:
        return visitor(c.reals[row]);
    case Storage::Text:
        if (c.isAsciiRow(row))
            return visitor(AsciiCell{c.asciiAt(row)});
        return visitor(TextCell{c.textAt(row)});
    case Storage::Blob:
        break;
    }
    return visitor(BlobCell{c.blobAt(row)});
}

qint64 ResultSet::integer(qsizetype row, int column) const
{
    return visit(row, column, Overloaded{
        [](NullCell) { return qint64(0); },
        [](qint64 value) { return value; },
        [](double value) { return ClampToInteger(value); },
        [](TextCell cell) { return ParseInteger(cell.text); },
        [](AsciiCell cell) { return ParseInteger(QString(cell.text)); },
        [](BlobCell cell) { return ParseInteger(QString::fromUtf8(cell.bytes)); },
    });
}

double ResultSet::real(qsizetype row, int column) const
{
    return visit(row, column, Overloaded{
        [](NullCell) { return 0.0; },
        [](qint64 value) { return static_cast<double>(value); },
        [](double value) { return value; },
        [](TextCell cell) { return ParseReal(cell.text); },
        [](AsciiCell cell) { return ParseReal(QString(cell.text)); },
        [](BlobCell cell) { return ParseReal(QString::fromUtf8(cell.bytes)); },
    });
}

QAnyStringView ResultSet::textView(qsizetype row, int column) const
{
    return visit(row, column, Overloaded{
        [](TextCell cell) { return cell.text.isEmpty() ? QAnyStringView(u"") : QAnyStringView(cell.text); },
        [](AsciiCell cell) {
            return cell.text.isEmpty() ? QAnyStringView(u"") : QAnyStringView(cell.text);
        },
        [](const auto &) { return QAnyStringView(); },
    });
}

QStringView ResultSet::utf16View(qsizetype row, int column) const
{
    return visit(row, column, Overloaded{
        [](TextCell cell) { return cell.text.isEmpty() ? QStringView(u"") : cell.text; },
        [](const auto &) { return QStringView(); },
    });
}

QString ResultSet::text(qsizetype row, int column) const
{
    return visit(row, column, Overloaded{
        [](NullCell) { return QString(); },
        [&](qint64 value) {
            if (m_columns[static_cast<std::size_t>(column)].type == FieldType::Boolean)
                return value ? QStringLiteral("1") : QStringLiteral("0");
            return ToQString(FormatInteger(value));
        },
        [](double value) { return ToQString(FormatReal(value)); },
        [](TextCell cell) { return NonNullText(cell.text); },
        [](AsciiCell cell) { return NonNullText(cell.text); },
        [](BlobCell cell) {
            const QByteArray bytes = QByteArray::fromRawData(cell.bytes.data(), cell.bytes.size());
            return QStringLiteral("0x") + QString::fromLatin1(bytes.toHex());
        },
    });
}

QByteArray ResultSet::blob(qsizetype row, int column) const
{
    return visit(row, column, Overloaded{
        [](NullCell) { return QByteArray(); },
        [](BlobCell cell) { return NonNullBytes(cell.bytes.toByteArray()); },
        [&](const auto &) { return NonNullBytes(text(row, column).toUtf8()); },
    });
}

QVariant ResultSet::value(qsizetype row, int column) const
{
    const FieldType type = m_columns[static_cast<std::size_t>(column)].type;
    return visit(row, column, Overloaded{
        [](NullCell) { return QVariant(); },
        [type](qint64 value) {
            return type == FieldType::Boolean ? QVariant(value != 0) : QVariant::fromValue(value);
        },
        [](double value) { return QVariant(value); },
        [type](TextCell cell) { return TextValue(type, cell.text); },
        [](AsciiCell cell) { return QVariant(NonNullText(cell.text)); },
        [](BlobCell cell) { return QVariant(NonNullBytes(cell.bytes.toByteArray())); },
    });
}

ResultSet::Column &ResultSet::rowColumn(int column)
{
    Q_ASSERT_X(m_inRow, "ResultSet", "set* outside beginRow()/endRow()");
    Q_ASSERT(column >= 0 && column < columnCount());
    Column &c = m_columns[static_cast<std::size_t>(column)];
    if (c.isSet(m_rowCount)) [[unlikely]]
        c.undo(m_rowCount);
    return c;
}

void ResultSet::growRows()
{
    const qsizetype capacity = m_rowCapacity < kRowsPerChunk ? std::max(kFirstRows, m_rowCapacity * 2)
                                                             : m_rowCapacity + kRowsPerChunk;
    for (Column &column : m_columns)
        column.grow(capacity);
    m_rowCapacity = capacity;
}

void ResultSet::beginRow()
{
    discardUnfinishedRow();
    if (m_rowCount == m_rowCapacity)
        growRows();
    for (Column &column : m_columns)
        column.beginRow(m_rowCount);
    m_inRow = true;
}

void ResultSet::setNull(int column)
{
    rowColumn(column); // a cell not set is null
}

// The setters store a value of the column's own kind on the spot and leave conversions to Column.
void ResultSet::setInteger(int column, qint64 value)
{
    Column &c = rowColumn(column);
    if (c.storage == Storage::Integer && c.type != FieldType::Boolean) [[likely]]
        c.rowIntegers[Column::slot(m_rowCount)] = value;
    else
        c.setInteger(m_rowCount, value);
    c.markSet(m_rowCount);
}

void ResultSet::setReal(int column, double value)
{
    Column &c = rowColumn(column);
    if (c.storage == Storage::Real) [[likely]]
        c.rowReals[Column::slot(m_rowCount)] = value;
    else
        c.setReal(m_rowCount, value);
    c.markSet(m_rowCount);
}

void ResultSet::setText(int column, QStringView value)
{
    Column &c = rowColumn(column);
    if (c.storage == Storage::Text) [[likely]]
        c.storeText(m_rowCount, value);
    else
        c.setText(m_rowCount, value);
    c.markSet(m_rowCount);
}

void ResultSet::setUtf8Text(int column, QByteArrayView utf8)
{
    Column &c = rowColumn(column);
    c.setUtf8Text(m_rowCount, utf8);
    c.markSet(m_rowCount);
}

void ResultSet::setBlob(int column, QByteArrayView value)
{
    Column &c = rowColumn(column);
    c.setBlob(m_rowCount, value);
    c.markSet(m_rowCount);
}

void ResultSet::endRow()
{
    Q_ASSERT_X(m_inRow, "ResultSet", "endRow() without beginRow()");
    m_inRow = false;
    ++m_rowCount;
}

void ResultSet::discardUnfinishedRow()
{
    if (!m_inRow)
        return;
    for (Column &column : m_columns)
        if (column.isSet(m_rowCount))
            column.undo(m_rowCount);
    m_inRow = false;
}

void ResultSet::setSource(std::unique_ptr<RowSource> source)
{
    m_source = std::move(source);
}

qsizetype ResultSet::fetchMore(qsizetype maxRows)
{
    if (!m_source || maxRows <= 0)
        return 0;
    const qsizetype before = m_rowCount;
    qsizetype reported = 0;
    {
        // A source that throws in the middle of a row leaves no half row behind.
        const auto guard = qScopeGuard([this] { discardUnfinishedRow(); });
        reported = m_source->fetch(*this, maxRows);
    }
    if (reported == 0 || m_source->exhausted())
        endRows();
    return m_rowCount - before;
}

void ResultSet::fetchAll(const std::function<bool(qsizetype)> &progress)
{
    while (m_source) {
        fetchMore(kBlockSize);
        if (m_source && progress && !progress(m_rowCount))
            return;
    }
}

qsizetype ResultSet::locate(int column, const QString &value, qsizetype from) const
{
    const Column &c = m_columns[static_cast<std::size_t>(column)];
    from = std::max<qsizetype>(from, 0);
    if (c.storage == Storage::Text && !c.fallback) {
        // The ASCII rows, then the UTF-16 ones, each store read in order.
        const qsizetype asciiEnd = c.asciiTexts ? std::min(c.wideFrom, m_rowCount) : 0;
        if (from < asciiEnd) {
            const qsizetype found =
                c.asciiTexts->find(from, asciiEnd, [&](qsizetype row, PackedCells<char>::Cell cell) {
                    return !c.isNull(row) &&
                           QLatin1StringView(cell.data, cell.size).compare(value, Qt::CaseInsensitive) == 0;
                });
            if (found >= 0 || !c.texts)
                return found;
        }
        if (!c.texts)
            return -1;
        const auto matches = [&](qsizetype row, PackedCells<char16_t>::Cell cell) {
            return !c.isNull(row) &&
                   QStringView(cell.data, cell.size).compare(value, Qt::CaseInsensitive) == 0;
        };
        return c.texts->find(std::max(from, asciiEnd), m_rowCount, matches);
    }
    for (qsizetype row = from; row < m_rowCount; ++row) {
        if (c.isNull(row))
            continue;
        QStringView cell;
        QString formatted;
        if (!c.fallbackText(row, cell)) {
            formatted = text(row, column);
            cell = formatted;
        }
        if (cell.compare(value, Qt::CaseInsensitive) == 0)
            return row;
    }
    return -1;
}

std::size_t ResultSet::memoryBytes() const
{
    std::size_t bytes = m_pages->pool.bytes();
    for (const Column &column : m_columns)
        bytes += column.heapBytes();
    return bytes;
}
