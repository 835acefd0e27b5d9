#include "platform/data/ResultSet.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

// Storage layout. Every column holds a null bitmap (one bit per row, set = null) and one of:
//   Integer storage (Integer, Boolean): one qint64 per row;
//   Real storage: one double per row;
//   Text storage (Text, Date, Time, DateTime): the UTF-16 code units of all cells in one arena and
//     the end offset of each cell, so a cell is arena[ends[row - 1] .. ends[row]) (from 0 for row 0;
//     no leading 0 entry, so the offsets grow in step with the rows of the other columns);
//   Blob storage: likewise with a byte arena.
// A cell of an Integer, Boolean or Real column that the source gave as a value the column cannot
// hold exactly (the text "n/a" in an INTEGER column, 1.5 in an INTEGER column, 2^63-1 in a REAL
// column, 7 in a BOOLEAN column) keeps that value as text in the column's fallback store: a sorted
// list of such rows with their own text arena, created on the first such cell. Nothing is lost and
// the common case pays nothing but an empty-pointer test.
//
// Every row slot is appended by beginRow() as null; set*() overwrites the slot of the row being
// built. Vectors grow geometrically and are trimmed to size when the source reports its end.

namespace {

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
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        break;
    }
    return Storage::Text;
}

constexpr qsizetype kBitsPerWord = 64;

// 2^63 as a double: the first value above every qint64.
constexpr double kInt64Limit = 9223372036854775808.0;

// Converts without undefined behaviour: NaN gives 0, values beyond the range give its ends.
qint64 ClampToInteger(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= kInt64Limit)
        return std::numeric_limits<qint64>::max();
    if (value < -kInt64Limit)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(value);
}

// The double that equals value exactly, if there is one.
bool ExactReal(qint64 value, double &out)
{
    const double d = static_cast<double>(value);
    if (d >= kInt64Limit || static_cast<qint64>(d) != value)
        return false;
    out = d;
    return true;
}

// The qint64 that equals value exactly, if there is one.
bool ExactInteger(double value, qint64 &out)
{
    if (!(value >= -kInt64Limit && value < kInt64Limit) || std::trunc(value) != value)
        return false;
    out = static_cast<qint64>(value);
    return true;
}

// A fixed-size ASCII rendering of a number; no heap.
struct NumberText
{
    char chars[40];
    int length = 0;
    [[nodiscard]] std::string_view view() const { return {chars, static_cast<std::size_t>(length)}; }
    void append(char c) { chars[length++] = c; }
    void append(std::string_view s)
    {
        for (const char c : s)
            append(c);
    }
};

NumberText FormatInteger(qint64 value)
{
    NumberText out;
    const char *end = std::to_chars(out.chars, out.chars + sizeof out.chars, value).ptr;
    out.length = static_cast<int>(end - out.chars);
    return out;
}

// The shortest decimal text that reads back as the same double, in plain notation for magnitudes
// from 1e-6 up to 1e21 and in exponent notation (1.5e+30, 2e-7) outside, always with "." as the
// decimal point whatever the locale. NaN and infinities read "nan", "inf", "-inf", which
// QString::toDouble() reads back.
NumberText FormatReal(double value)
{
    NumberText out;
    if (std::isnan(value)) {
        out.append("nan");
        return out;
    }
    if (std::isinf(value)) {
        out.append(value < 0 ? "-inf" : "inf");
        return out;
    }
    char scientific[40];
    const char *end =
        std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific).ptr;
    // scientific is [-]d[.ddd]e(+|-)xx
    const char *p = scientific;
    if (*p == '-') {
        out.append('-');
        ++p;
    }
    char digits[24];
    int k = 0;
    for (; *p != 'e'; ++p)
        if (*p != '.')
            digits[k++] = *p;
    ++p; // 'e'
    const bool negativeExponent = *p == '-';
    ++p; // sign
    int exponent = 0;
    std::from_chars(p, end, exponent);
    if (negativeExponent)
        exponent = -exponent;
    const std::string_view digitView(digits, static_cast<std::size_t>(k));
    const int n = exponent + 1; // position of the decimal point relative to the digits
    if (k <= n && n <= 21) {
        out.append(digitView);
        for (int i = k; i < n; ++i)
            out.append('0');
    } else if (0 < n && n <= 21) {
        out.append(digitView.substr(0, static_cast<std::size_t>(n)));
        out.append('.');
        out.append(digitView.substr(static_cast<std::size_t>(n)));
    } else if (-6 < n && n <= 0) {
        out.append("0.");
        for (int i = n; i < 0; ++i)
            out.append('0');
        out.append(digitView);
    } else {
        out.append(digits[0]);
        if (k > 1) {
            out.append('.');
            out.append(digitView.substr(1));
        }
        out.append(exponent < 0 ? "e-" : "e+");
        out.append(FormatInteger(exponent < 0 ? -exponent : exponent).view());
    }
    return out;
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

// A text read as an integer: a whole number as it is, a real number truncated toward zero,
// anything else 0.
qint64 ParseInteger(QStringView text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (ok)
        return value;
    const double real = text.toDouble(&ok);
    return ok ? ClampToInteger(real) : 0;
}

double ParseReal(QStringView text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : 0.0;
}

bool ParseBoolean(QStringView text, bool &out)
{
    const QStringView t = text.trimmed();
    if (t == u"1" || t.compare(u"true", Qt::CaseInsensitive) == 0) {
        out = true;
        return true;
    }
    if (t == u"0" || t.compare(u"false", Qt::CaseInsensitive) == 0) {
        out = false;
        return true;
    }
    return false;
}

template <typename Char> void AppendAscii(std::vector<Char> &arena, std::string_view text)
{
    arena.insert(arena.end(), text.begin(), text.end());
}

template <typename T> std::size_t HeldBytes(const std::vector<T> &v)
{
    return v.capacity() * sizeof(T);
}

// Cells of Integer/Real storage held as text (see the layout note at the top).
struct TextStore
{
    std::vector<qsizetype> rows; // ascending
    std::vector<char16_t> chars;
    std::vector<qsizetype> ends{0};

    // The index of row in rows, or -1.
    [[nodiscard]] qsizetype find(qsizetype row) const
    {
        const auto it = std::lower_bound(rows.begin(), rows.end(), row);
        return it != rows.end() && *it == row ? it - rows.begin() : -1;
    }
    [[nodiscard]] QStringView text(qsizetype index) const
    {
        const auto i = static_cast<std::size_t>(index);
        return QStringView(chars.data() + ends[i], ends[i + 1] - ends[i]);
    }
    void append(qsizetype row, QStringView text)
    {
        rows.push_back(row);
        chars.insert(chars.end(), text.utf16(), text.utf16() + text.size());
        ends.push_back(static_cast<qsizetype>(chars.size()));
    }
    // Forgets rows at and after `row`.
    void truncate(qsizetype row)
    {
        while (!rows.empty() && rows.back() >= row) {
            rows.pop_back();
            ends.pop_back();
        }
        chars.resize(static_cast<std::size_t>(ends.back()));
    }
    [[nodiscard]] std::size_t bytes() const { return HeldBytes(rows) + HeldBytes(chars) + HeldBytes(ends); }
    void shrink()
    {
        rows.shrink_to_fit();
        chars.shrink_to_fit();
        ends.shrink_to_fit();
    }
};

} // namespace

struct ResultSet::Column
{
    explicit Column(FieldType fieldType)
        : type(fieldType)
        , storage(StorageOf(fieldType))
    {
    }

    const FieldType type;
    const Storage storage;
    std::vector<quint64> nullBits;
    std::vector<qint64> integers;
    std::vector<double> reals;
    std::vector<char16_t> chars;
    std::vector<char> bytes;
    std::vector<qsizetype> ends; // end offset of each cell in chars or bytes
    std::unique_ptr<TextStore> fallback;

    [[nodiscard]] bool isNull(qsizetype row) const
    {
        return (nullBits[static_cast<std::size_t>(row / kBitsPerWord)] >> (row % kBitsPerWord)) & 1U;
    }
    void setNullBit(qsizetype row, bool null)
    {
        quint64 &word = nullBits[static_cast<std::size_t>(row / kBitsPerWord)];
        const quint64 bit = quint64(1) << (row % kBitsPerWord);
        word = null ? (word | bit) : (word & ~bit);
    }

    [[nodiscard]] qsizetype start(qsizetype row) const
    {
        return row == 0 ? 0 : ends[static_cast<std::size_t>(row) - 1];
    }
    [[nodiscard]] qsizetype length(qsizetype row) const
    {
        return ends[static_cast<std::size_t>(row)] - start(row);
    }
    [[nodiscard]] QStringView textAt(qsizetype row) const
    {
        return QStringView(chars.data() + start(row), length(row));
    }
    // The fallback text of row, if it has one.
    [[nodiscard]] bool fallbackText(qsizetype row, QStringView &out) const
    {
        if (!fallback || fallback->rows.empty())
            return false;
        const qsizetype index = fallback->find(row);
        if (index < 0)
            return false;
        out = fallback->text(index);
        return true;
    }

    // A null slot for the row being built.
    void appendSlot(qsizetype row)
    {
        if (row % kBitsPerWord == 0)
            nullBits.push_back(~quint64(0));
        else
            setNullBit(row, true);
        switch (storage) {
        case Storage::Integer:
            integers.push_back(0);
            break;
        case Storage::Real:
            reals.push_back(0.0);
            break;
        case Storage::Text:
        case Storage::Blob:
            ends.push_back(ends.empty() ? 0 : ends.back());
            break;
        }
    }

    // Keeps the first `rows` rows.
    void truncate(qsizetype rows)
    {
        const auto n = static_cast<std::size_t>(rows);
        nullBits.resize((n + kBitsPerWord - 1) / kBitsPerWord);
        switch (storage) {
        case Storage::Integer:
            integers.resize(n);
            break;
        case Storage::Real:
            reals.resize(n);
            break;
        case Storage::Text:
            ends.resize(n);
            chars.resize(static_cast<std::size_t>(start(rows)));
            break;
        case Storage::Blob:
            ends.resize(n);
            bytes.resize(static_cast<std::size_t>(start(rows)));
            break;
        }
        if (fallback)
            fallback->truncate(rows);
    }

    // Empties the slot of the row being built (a second set* on the same cell replaces the first).
    void clearSlot(qsizetype row)
    {
        if (fallback && !fallback->rows.empty() && fallback->rows.back() == row)
            fallback->truncate(row);
        switch (storage) {
        case Storage::Integer:
            integers.back() = 0;
            break;
        case Storage::Real:
            reals.back() = 0.0;
            break;
        case Storage::Text:
            chars.resize(static_cast<std::size_t>(start(row)));
            ends.back() = start(row);
            break;
        case Storage::Blob:
            bytes.resize(static_cast<std::size_t>(start(row)));
            ends.back() = start(row);
            break;
        }
    }

    void storeFallback(qsizetype row, QStringView text)
    {
        if (!fallback)
            fallback = std::make_unique<TextStore>();
        fallback->append(row, text);
    }

    void setInteger(qsizetype row, qint64 value)
    {
        switch (storage) {
        case Storage::Integer:
            if (type == FieldType::Boolean && value != 0 && value != 1)
                storeFallback(row, ToQString(FormatInteger(value)));
            else
                integers.back() = value;
            break;
        case Storage::Real:
            if (double d = 0; ExactReal(value, d))
                reals.back() = d;
            else
                storeFallback(row, ToQString(FormatInteger(value)));
            break;
        case Storage::Text:
            AppendAscii(chars, FormatInteger(value).view());
            ends.back() = static_cast<qsizetype>(chars.size());
            break;
        case Storage::Blob:
            AppendAscii(bytes, FormatInteger(value).view());
            ends.back() = static_cast<qsizetype>(bytes.size());
            break;
        }
    }

    void setReal(qsizetype row, double value)
    {
        switch (storage) {
        case Storage::Integer:
            if (qint64 i = 0; ExactInteger(value, i) && (type != FieldType::Boolean || i == 0 || i == 1))
                integers.back() = i;
            else
                storeFallback(row, ToQString(FormatReal(value)));
            break;
        case Storage::Real:
            reals.back() = value;
            break;
        case Storage::Text:
            AppendAscii(chars, FormatReal(value).view());
            ends.back() = static_cast<qsizetype>(chars.size());
            break;
        case Storage::Blob:
            AppendAscii(bytes, FormatReal(value).view());
            ends.back() = static_cast<qsizetype>(bytes.size());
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
                    integers.back() = b ? 1 : 0;
            } else {
                const qint64 i = value.toLongLong(&ok);
                if (ok)
                    integers.back() = i;
            }
            if (!ok)
                storeFallback(row, value);
            break;
        }
        case Storage::Real: {
            bool ok = false;
            const double d = value.toDouble(&ok);
            if (ok)
                reals.back() = d;
            else
                storeFallback(row, value);
            break;
        }
        case Storage::Text:
            chars.insert(chars.end(), value.utf16(), value.utf16() + value.size());
            ends.back() = static_cast<qsizetype>(chars.size());
            break;
        case Storage::Blob: {
            const QByteArray utf8 = value.toUtf8();
            bytes.insert(bytes.end(), utf8.cbegin(), utf8.cend());
            ends.back() = static_cast<qsizetype>(bytes.size());
            break;
        }
        }
    }

    void setBlob(qsizetype row, QByteArrayView value)
    {
        if (storage == Storage::Blob) {
            bytes.insert(bytes.end(), value.begin(), value.end());
            ends.back() = static_cast<qsizetype>(bytes.size());
        } else {
            setText(row, QString::fromUtf8(value));
        }
    }

    [[nodiscard]] std::size_t heldBytes() const
    {
        return HeldBytes(nullBits) + HeldBytes(integers) + HeldBytes(reals) + HeldBytes(chars) +
               HeldBytes(bytes) + HeldBytes(ends) + (fallback ? fallback->bytes() : 0);
    }

    void shrink()
    {
        nullBits.shrink_to_fit();
        integers.shrink_to_fit();
        reals.shrink_to_fit();
        chars.shrink_to_fit();
        bytes.shrink_to_fit();
        ends.shrink_to_fit();
        if (fallback)
            fallback->shrink();
    }
};

ResultSet::ResultSet(QList<Field> fields)
    : m_fields(std::move(fields))
{
    m_columns.reserve(static_cast<std::size_t>(m_fields.size()));
    for (const Field &field : std::as_const(m_fields))
        m_columns.push_back(std::make_unique<Column>(field.type));
}

ResultSet::~ResultSet() = default;

bool ResultSet::isNull(qsizetype row, int column) const
{
    Q_ASSERT(row >= 0 && row < m_rowCount);
    return m_columns[static_cast<std::size_t>(column)]->isNull(row);
}

qint64 ResultSet::integer(qsizetype row, int column) const
{
    const Column &c = *m_columns[static_cast<std::size_t>(column)];
    if (c.isNull(row))
        return 0;
    QStringView fallback;
    if (c.fallbackText(row, fallback))
        return ParseInteger(fallback);
    switch (c.storage) {
    case Storage::Integer:
        return c.integers[static_cast<std::size_t>(row)];
    case Storage::Real:
        return ClampToInteger(c.reals[static_cast<std::size_t>(row)]);
    case Storage::Text:
        return ParseInteger(c.textAt(row));
    case Storage::Blob:
        break;
    }
    return ParseInteger(QString::fromUtf8(blob(row, column)));
}

double ResultSet::real(qsizetype row, int column) const
{
    const Column &c = *m_columns[static_cast<std::size_t>(column)];
    if (c.isNull(row))
        return 0.0;
    QStringView fallback;
    if (c.fallbackText(row, fallback))
        return ParseReal(fallback);
    switch (c.storage) {
    case Storage::Integer:
        return static_cast<double>(c.integers[static_cast<std::size_t>(row)]);
    case Storage::Real:
        return c.reals[static_cast<std::size_t>(row)];
    case Storage::Text:
        return ParseReal(c.textAt(row));
    case Storage::Blob:
        break;
    }
    return ParseReal(QString::fromUtf8(blob(row, column)));
}

QStringView ResultSet::textView(qsizetype row, int column) const
{
    const Column &c = *m_columns[static_cast<std::size_t>(column)];
    if (c.isNull(row))
        return {};
    QStringView view;
    if (!c.fallbackText(row, view)) {
        if (c.storage != Storage::Text)
            return {};
        view = c.textAt(row);
    }
    return view.isEmpty() ? QStringView(u"") : view;
}

QString ResultSet::text(qsizetype row, int column) const
{
    const Column &c = *m_columns[static_cast<std::size_t>(column)];
    if (c.isNull(row))
        return {};
    QStringView fallback;
    if (c.fallbackText(row, fallback))
        return NonNullText(fallback);
    switch (c.storage) {
    case Storage::Integer: {
        const qint64 value = c.integers[static_cast<std::size_t>(row)];
        if (c.type == FieldType::Boolean)
            return value ? QStringLiteral("1") : QStringLiteral("0");
        return ToQString(FormatInteger(value));
    }
    case Storage::Real:
        return ToQString(FormatReal(c.reals[static_cast<std::size_t>(row)]));
    case Storage::Text:
        return NonNullText(c.textAt(row));
    case Storage::Blob:
        break;
    }
    return QStringLiteral("0x") + QString::fromLatin1(blob(row, column).toHex());
}

QByteArray ResultSet::blob(qsizetype row, int column) const
{
    const Column &c = *m_columns[static_cast<std::size_t>(column)];
    if (c.isNull(row))
        return {};
    QByteArray bytes = c.storage == Storage::Blob ? QByteArray(c.bytes.data() + c.start(row), c.length(row))
                                                  : text(row, column).toUtf8();
    return bytes.isNull() ? QByteArray("", 0) : bytes;
}

QVariant ResultSet::value(qsizetype row, int column) const
{
    const Column &c = *m_columns[static_cast<std::size_t>(column)];
    if (c.isNull(row))
        return {};
    QStringView fallback;
    if (c.fallbackText(row, fallback))
        return NonNullText(fallback);
    const auto r = static_cast<std::size_t>(row);
    switch (c.type) {
    case FieldType::Integer:
        return QVariant::fromValue(c.integers[r]);
    case FieldType::Boolean:
        return QVariant(c.integers[r] != 0);
    case FieldType::Real:
        return QVariant(c.reals[r]);
    case FieldType::Blob:
        return QVariant(blob(row, column));
    case FieldType::Text:
        return QVariant(NonNullText(c.textAt(row)));
    // A date or time the source wrote in a form that is not ISO reads as its text.
    case FieldType::Date:
        if (const QDate d = QDate::fromString(c.textAt(row), Qt::ISODate); d.isValid())
            return d;
        break;
    case FieldType::Time:
        if (const QTime t = QTime::fromString(c.textAt(row), Qt::ISODateWithMs); t.isValid())
            return t;
        break;
    case FieldType::DateTime:
        if (const QDateTime dt = QDateTime::fromString(c.textAt(row), Qt::ISODateWithMs); dt.isValid())
            return dt;
        break;
    }
    return QVariant(c.textAt(row).toString());
}

ResultSet::Column &ResultSet::rowColumn(int column)
{
    Q_ASSERT_X(m_inRow, "ResultSet", "set* outside beginRow()/endRow()");
    Q_ASSERT(column >= 0 && column < columnCount());
    return *m_columns[static_cast<std::size_t>(column)];
}

void ResultSet::beginRow()
{
    discardUnfinishedRow();
    for (const auto &column : m_columns)
        column->appendSlot(m_rowCount);
    m_inRow = true;
}

void ResultSet::setNull(int column)
{
    Column &c = rowColumn(column);
    c.clearSlot(m_rowCount);
    c.setNullBit(m_rowCount, true);
}

void ResultSet::setInteger(int column, qint64 value)
{
    Column &c = rowColumn(column);
    c.clearSlot(m_rowCount);
    c.setInteger(m_rowCount, value);
    c.setNullBit(m_rowCount, false);
}

void ResultSet::setReal(int column, double value)
{
    Column &c = rowColumn(column);
    c.clearSlot(m_rowCount);
    c.setReal(m_rowCount, value);
    c.setNullBit(m_rowCount, false);
}

void ResultSet::setText(int column, QStringView value)
{
    Column &c = rowColumn(column);
    c.clearSlot(m_rowCount);
    c.setText(m_rowCount, value);
    c.setNullBit(m_rowCount, false);
}

void ResultSet::setBlob(int column, QByteArrayView value)
{
    Column &c = rowColumn(column);
    c.clearSlot(m_rowCount);
    c.setBlob(m_rowCount, value);
    c.setNullBit(m_rowCount, false);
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
    for (const auto &column : m_columns)
        column->truncate(m_rowCount);
    m_inRow = false;
}

void ResultSet::setSource(std::unique_ptr<RowSource> source)
{
    m_source = std::move(source);
}

void ResultSet::endOfRows()
{
    m_source.reset();
    for (const auto &column : m_columns)
        column->shrink();
}

qsizetype ResultSet::fetchMore(qsizetype maxRows)
{
    if (!m_source || maxRows <= 0)
        return 0;
    const qsizetype before = m_rowCount;
    qsizetype reported = 0;
    {
        // A source that throws in the middle of a row leaves no half row behind.
        struct UnfinishedRowGuard
        {
            ResultSet &rows;
            ~UnfinishedRowGuard() { rows.discardUnfinishedRow(); }
        } guard{*this};
        reported = m_source->fetch(*this, maxRows);
    }
    if (reported == 0)
        endOfRows();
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
    const Column &c = *m_columns[static_cast<std::size_t>(column)];
    for (qsizetype row = std::max<qsizetype>(from, 0); row < m_rowCount; ++row) {
        if (c.isNull(row))
            continue;
        QStringView cell;
        QString formatted;
        if (!c.fallbackText(row, cell)) {
            if (c.storage == Storage::Text) {
                cell = c.textAt(row);
            } else {
                formatted = text(row, column);
                cell = formatted;
            }
        }
        if (cell.compare(value, Qt::CaseInsensitive) == 0)
            return row;
    }
    return -1;
}

std::size_t ResultSet::memoryBytes() const
{
    std::size_t bytes = 0;
    for (const auto &column : m_columns)
        bytes += column->heldBytes();
    return bytes;
}
