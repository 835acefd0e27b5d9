#pragma once

#include "platform/data/Field.h"

#include <QAnyStringView>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class Connection;
class ResultSet;

// Where the rows of a result come from: an open cursor of a data source. fetch() appends up to
// maxRows rows to the result set and returns how many it appended; 0 means the cursor is at its
// end. Throws DataError. Called from one thread at a time (possibly a worker thread).
class RowSource
{
public:
    virtual ~RowSource() = default;
    virtual qsizetype fetch(ResultSet &into, qsizetype maxRows) = 0;
    // True once a fetch has met the end of the rows, so that the next would bring none: the
    // result set then knows it is complete without asking again.
    [[nodiscard]] virtual bool exhausted() const { return false; }
    // The connection the cursor is open on, when there is one: fetching uses it like a statement.
    [[nodiscard]] virtual Connection *connection() const { return nullptr; }
};

// The rows of a query result in columnar, typed storage: integers and booleans as 64-bit values,
// reals as doubles, texts and blobs packed into blocks per column with a 16-bit position per cell,
// and a null bitmap per column. A Text column keeps its cells a byte a character while every one
// is ASCII (UTF-8 of ASCII goes in as it is), and as UTF-16 from the first row that is not; dates,
// times and decimals are UTF-16. Rows are appended by a
// RowSource in blocks, on demand (fetchMore) or all at once (fetchAll); rows already fetched stay
// until the result set goes. About 8 bytes per number cell and 2 per text or blob cell plus the text
// itself (a byte or two a character) or the blob bytes. Appending rows never moves stored text and, past the
// first chunk of kRowsPerChunk rows, copies nothing already stored. The spare room is at most one chunk and
// one block per column, and for a result of more than a few MiB what is left of one 2 MiB region of the huge
// pages it is kept in.
//
// Values of another kind than the column's are kept without loss:
// - Integer, Boolean and Real columns store a value they can hold exactly in their own type (the
//   text " 42" or the real 42.0 in an Integer column; 0, 1, "true", "FALSE" in a Boolean column;
//   an integer that a double holds exactly in a Real column). Anything else (the text "n/a", 1.5
//   in an Integer column, 2 in a Boolean column) is kept as text for that cell: text() and value()
//   give that text, integer() and real() the number it spells or 0.
// - Text, Date, Time and DateTime columns store numbers as their text (see text()) and blobs
//   decoded as UTF-8. Blob columns store texts and numbers as their UTF-8 bytes.
// Not thread-safe: one thread at a time, appending or reading.
class ResultSet
{
public:
    explicit ResultSet(QList<Field> fields);
    ~ResultSet();
    ResultSet(const ResultSet &) = delete;
    ResultSet &operator=(const ResultSet &) = delete;

    [[nodiscard]] const QList<Field> &fields() const { return m_fields; }
    [[nodiscard]] QList<Field> &fields() { return m_fields; }
    [[nodiscard]] int columnCount() const { return static_cast<int>(m_fields.size()); }
    // Rows fetched so far.
    [[nodiscard]] qsizetype rowCount() const { return m_rowCount; }

    // Reading; row and column must be in range. A null cell reads as 0, 0.0 or a null QString,
    // QStringView or QByteArray; an empty cell as an empty one that is not null. Any column
    // reads through any accessor: texts as the number they spell (reals truncated toward zero,
    // out-of-range values clamped, anything else 0), numbers as text, texts as UTF-8 bytes.
    [[nodiscard]] bool isNull(qsizetype row, int column) const;
    [[nodiscard]] qint64 integer(qsizetype row, int column) const;
    [[nodiscard]] double real(qsizetype row, int column) const;
    // The stored text of a text-kind cell (or of a cell kept as text), without a copy: Latin-1
    // (a byte a character) for the cells of a Text column stored so (see the class comment),
    // UTF-16 for the others; null for numbers and blobs, which need text(). Valid as long as the
    // result set: appending rows never moves stored text.
    [[nodiscard]] QAnyStringView textView(qsizetype row, int column) const;
    // The same when the cell's text is stored as UTF-16 (every text of a Decimal, Date, Time and
    // DateTime column, and a cell a number column keeps as text); null otherwise.
    [[nodiscard]] QStringView utf16View(qsizetype row, int column) const;
    // Any type as text: integers in decimal; booleans "1" or "0"; reals as the shortest text that
    // reads back as the same double, with "." and plain notation from 1e-6 to below 1e21
    // (0.1, 100, 1e+21, 1.5e-7, nan, inf); blobs as "0x" and lowercase hex digits.
    [[nodiscard]] QString text(qsizetype row, int column) const;
    [[nodiscard]] QByteArray blob(qsizetype row, int column) const;
    // The cell as a QVariant of the column's type (null QVariant for null): qint64, bool, double,
    // QString, QByteArray, and QDate, QTime, QDateTime parsed from ISO text; a date or time that is
    // not ISO text, and a cell kept as text, give a QString.
    [[nodiscard]] QVariant value(qsizetype row, int column) const;

    // Appending, for row sources: beginRow(), then set* for some columns, then endRow(). Columns
    // not set in a row are null; setting a cell twice keeps the second value. A value of another
    // kind than the column's is converted as described above. A beginRow() without endRow() (a
    // source that failed mid-row) is dropped by the next beginRow() or by fetchMore().
    void beginRow();
    void setNull(int column);
    void setInteger(int column, qint64 value);
    void setReal(int column, double value);
    void setText(int column, QStringView value);
    // setText() of the decoded UTF-8 (what SQLite and many drivers hold) without a QString between:
    // a text column decodes straight into its storage. Invalid bytes become U+FFFD; a byte order
    // mark at the start is part of the value and kept.
    void setUtf8Text(int column, QByteArrayView utf8);
    void setBlob(int column, QByteArrayView value);
    void endRow();

    // The cursor the rows come from; the result set owns it and drops it when fetch() returns 0.
    void setSource(std::unique_ptr<RowSource> source);
    [[nodiscard]] bool allFetched() const { return !m_source; }
    // The cursor, or null once all rows came.
    [[nodiscard]] RowSource *source() const { return m_source.get(); }
    // Drops the cursor before all rows came (its statement is freed): the rows that came stay, and
    // they are all there is from now on.
    void endRows() { m_source.reset(); }
    // Fetches up to maxRows more rows; returns how many came. Throws DataError.
    qsizetype fetchMore(qsizetype maxRows);
    // Fetches the rest in blocks; progress (rows so far) may return false to stop early, leaving
    // the rest unfetched. Throws DataError.
    void fetchAll(const std::function<bool(qsizetype)> &progress = {});

    // The first row at or after `from` whose cell in column, as text(), equals value ignoring
    // case, or -1. Null cells match nothing. Looks only at fetched rows.
    [[nodiscard]] qsizetype locate(int column, const QString &value, qsizetype from = 0) const;

    // The row a caller has moved to, for code that reads one row at a time (a search leaves it on
    // the row it found). 0 in a new result set, even an empty one; the result set neither checks
    // nor moves it.
    [[nodiscard]] qsizetype currentRow() const { return m_currentRow; }
    void setCurrentRow(qsizetype row) { m_currentRow = row; }

    // Bytes held for the rows (values, text and blob blocks, cell positions, null bitmaps), the
    // spare room of the last chunk and block included.
    [[nodiscard]] std::size_t memoryBytes() const;

    static constexpr qsizetype kBlockSize = 256;
    // Storage granularity. Values and null bits are kept in chunks of kRowsPerChunk rows (the first
    // chunk starts small and grows to that size, so a small result stays small). Texts and blobs
    // are packed into blocks of up to kTextBlockUnits UTF-16 code units (bytes for blobs); a cell
    // never spans two blocks, and a cell longer than a quarter of a block that does not fit in
    // the room left gets storage of its own.
    static constexpr qsizetype kRowsPerChunk = 16384;
    static constexpr qsizetype kTextBlockUnits = 32768;

private:
    struct Column;
    struct Pages; // memory for large results, shared by the columns
    // Calls visitor with what the cell holds (see the reading functions, which all go through it).
    template<class Visitor>
    decltype(auto) visit(qsizetype row, int column, Visitor &&visitor) const;
    // The column of a cell of the row being built, the cell emptied (null) if it was set before.
    Column &rowColumn(int column);
    void discardUnfinishedRow();
    void growRows();

    QList<Field> m_fields;
    std::unique_ptr<Pages> m_pages; // before m_columns, which point into it
    // One per field, typed once at construction: changing a field's type afterwards changes neither
    // how its cells are stored nor how they read.
    std::vector<Column> m_columns;
    std::unique_ptr<RowSource> m_source;
    qsizetype m_rowCount = 0;
    qsizetype m_currentRow = 0;
    // Rows the columns have room for; beginRow() grows them when m_rowCount reaches it.
    qsizetype m_rowCapacity = 0;
    bool m_inRow = false;
};
