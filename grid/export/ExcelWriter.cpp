/*
 * Rows become BIFF8 cell records in one temporary file while their texts go to a shared string
 * table in another. The workbook's opening records hold sheet offsets that depend on the number of
 * sheets and the size of the table, so the parts are joined only in end(), wrapped in a compound
 * file and copied to the output. begin() comes first, then groupRow(), row() and footer() in
 * display order, then end(). All cell methods write at m_row, which the row methods advance after
 * their last cell.
 */
#include "grid/export/ExcelWriter.h"

#include "grid/export/Biff8SharedStrings.h"
#include "grid/export/Biff8Stream.h"
#include "grid/export/OleCompoundFile.h"
#include "platform/Exception.h"
#include "platform/WriteFully.h"
#include "platform/data/DecimalText.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QIODevice>
#include <QLocale>
#include <QTemporaryDir>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Record types.
constexpr quint16 kBof = 0x0809;
constexpr quint16 kEof = 0x000A;
constexpr quint16 kCodePage = 0x0042;
constexpr quint16 kWindow1 = 0x003D;
constexpr quint16 kFont = 0x0031;
constexpr quint16 kFormat = 0x041E;
constexpr quint16 kXf = 0x00E0;
constexpr quint16 kStyle = 0x0293;
constexpr quint16 kBoundSheet = 0x0085;
constexpr quint16 kExtSst = 0x00FF;
constexpr quint16 kColInfo = 0x007D;
constexpr quint16 kDimensions = 0x0200;
constexpr quint16 kWindow2 = 0x023E;
constexpr quint16 kPane = 0x0041;
constexpr quint16 kLabelSst = 0x00FD;
constexpr quint16 kNumber = 0x0203;
constexpr quint16 kRk = 0x027E;
constexpr quint16 kBoolErr = 0x0205;

// Cell formats (XF indexes): the first 15 XFs are the style XFs every workbook starts with.
constexpr quint16 kXfGeneral = 15;
// These indexes are places in the list of XF records that globals() writes, so a new format must
// be added there in the same order.
constexpr quint16 kXfBold = 16;
constexpr quint16 kXfDate = 17;
constexpr quint16 kXfTime = 18;
constexpr quint16 kXfDateTime = 19;

// Number formats of our own start at 164; below are the built-in ones.
constexpr quint16 kFormatDate = 164;
constexpr quint16 kFormatTime = 165;
constexpr quint16 kFormatDateTime = 166;

// The FONT record with index 4 does not exist: the fifth FONT record has index 5.
constexpr quint16 kFontBold = 5;

// Integers up to this size survive the trip through a double exactly.
constexpr qint64 kExactInteger = qint64(1) << 53;

// Bounds the memory that copying a file of any size takes.
constexpr qint64 kCopyChunk = 1024 * 1024;

QString Tr(const char *text)
{
    return QCoreApplication::translate("ExcelWriter", text);
}

// The in-memory counterpart of Biff8Stream::record(), for records whose total size must be known
// before they are placed in the workbook.
void Record(QByteArray &target, quint16 type, const QByteArray &data)
{
    Biff8Bytes out(target);
    out.header(type, quint16(data.size()));
    target.append(data);
}

// kind is 0x0005 for the workbook globals and 0x0010 for a worksheet.
QByteArray Bof(quint16 kind)
{
    QByteArray data;
    Biff8Bytes out(data);
    out.u16(0x0600); // BIFF8
    out.u16(kind);
    out.u16(0x0DBB); // build and year of the application that wrote the file
    out.u16(0x07CC);
    out.u32(0x00000041); // file history flags
    out.u32(0x00000006); // lowest BIFF version that can read all records
    return data;
}

QByteArray Font(bool bold)
{
    QByteArray data;
    Biff8Bytes out(data);
    out.u16(200);          // 10 points, in twips
    out.u16(bold ? 1 : 0); // the weight says bold; older readers look at this flag
    out.u16(0x7FFF);       // the window text colour
    out.u16(bold ? 700 : 400);
    out.u16(0); // no super- or subscript
    out.u8(0);  // no underline
    out.u8(0);
    out.u8(0);
    out.u8(0);
    out.shortUnicodeString(u"Arial");
    return data;
}

QByteArray Format(quint16 index, QStringView code)
{
    QByteArray data;
    Biff8Bytes out(data);
    out.u16(index);
    out.unicodeString(code);
    return data;
}

// An XF record; style XFs describe cell styles, the others cells. usedAttributes says which of the
// font (0x08) and number format (0x04) differ from the parent style.
QByteArray Xf(bool style, quint16 font, quint16 format, quint8 usedAttributes)
{
    QByteArray data;
    Biff8Bytes out(data);
    out.u16(font);
    out.u16(format);
    out.u16(style ? 0xFFF5 : 0x0001); // locked; a style has no parent, a cell the Normal style
    out.u8(0x20);                     // bottom-aligned, horizontally by type
    out.u8(0);
    out.u8(0);
    out.u8(style ? 0xF4 : usedAttributes);
    out.u32(0); // no borders
    out.u32(0);
    out.u16(0x20C0); // default pattern colours
    return data;
}

// The day count of a spreadsheet's 1900 date system; it counts 29 February 1900, which never was,
// so days before March 1900 are one less. Negative for dates before 1900, which it cannot show.
double DaySerial(const QDate &date)
{
    // Day 0 is 30 December 1899, which is right from March 1900 on: 1 March 1900 gives 61. 1
    // January 1900 is 2 days after the base and becomes 1, and 28 February becomes 59, which
    // leaves 60 for the day that never was. An invalid date sorts before all valid ones and so
    // gives -1 as well.
    static const QDate base(1899, 12, 30);
    static const QDate firstOf1900(1900, 1, 1);
    static const QDate march1900(1900, 3, 1);
    if (date < firstOf1900)
        return -1;
    qint64 days = base.daysTo(date);
    if (date < march1900)
        --days;
    return double(days);
}

double DayFraction(const QTime &time)
{
    // 06:00 is 21,600,000 ms and gives 0.25. An invalid time would give 0, the same as midnight,
    // so callers test isValid() first.
    return time.msecsSinceStartOfDay() / 86400000.0;
}

// A sheet name holds at most 31 characters and none of []:*?/\.
QString SheetBase(const QString &title, int maxLength)
{
    // "Q1/Q2" becomes "Q1_Q2". The result can be empty, for which sheetNames() has its own
    // fallback.
    QString name;
    for (const QChar c : title) {
        if (QStringView(u"[]:*?/\\").contains(c) || c.unicode() < 0x20)
            name.append(QLatin1Char('_'));
        else
            name.append(c);
    }
    name = name.trimmed();
    while (name.startsWith(QLatin1Char('\'')))
        name.remove(0, 1);
    // Excel refuses an apostrophe at either end of a sheet name. The trailing ones are removed
    // after the cut because the cut itself can bring one to the end.
    name.truncate(maxLength);
    while (name.endsWith(QLatin1Char('\'')))
        name.chop(1);
    return name.trimmed();
}

} // namespace

ExcelWriter::ExcelWriter() = default;
ExcelWriter::~ExcelWriter() = default;

void ExcelWriter::begin(QIODevice &out, const QList<ExportColumn> &columns, const QString &title)
{
    // Checked before any member changes, so a refused result leaves no temporary files behind.
    if (columns.size() > kMaxColumns)
        throw Exception(Tr("An Excel sheet holds at most %1 columns; this result has %2.")
                            .arg(kMaxColumns)
                            .arg(columns.size()));
    // Only the pointer is kept, and nothing is written to it before copyTo(), so the device must
    // live until end() returns.
    m_out = &out;
    m_columns = columns;
    m_title = title;
    // The sheet list and the counters start afresh, so that offsets and notes() speak of this
    // export alone.
    m_sheetStarts.clear();
    m_cutTexts = 0;
    m_textNumbers = 0;
    m_folder = std::make_unique<QTemporaryDir>();
    if (!m_folder->isValid())
        throw Exception(Tr("Cannot create a temporary folder: %1").arg(m_folder->errorString()));
    m_strings = std::make_unique<Biff8SharedStrings>(m_folder->filePath(QStringLiteral("strings.bin")));
    m_sheets = std::make_unique<Biff8Stream>(m_folder->filePath(QStringLiteral("sheets.bin")));
    startSheet();
}

void ExcelWriter::startSheet()
{
    // The offset of the sheet's BOF within the sheets file; globals() adds the place where that
    // file begins in the workbook.
    m_sheetStarts.append(m_sheets->position());
    m_sheets->record(kBof, Bof(0x0010));
    for (qsizetype column = 0; column < m_columns.size(); ++column) {
        const ExportColumn &c = m_columns.at(column);
        // Two characters of margin, at least 8 in all. A width of 10 with an 8-letter caption
        // gives 12, stored as 12 * 256 = 3072. The upper limit of 255 gives 65,280, which still
        // fits the 16-bit field.
        const int characters = std::clamp(int(std::max<qsizetype>(c.width, c.caption.size())) + 2, 8, 255);
        QByteArray data;
        Biff8Bytes info(data);
        // First and last column of the range the record describes: one record per column.
        info.u16(quint16(column));
        info.u16(quint16(column));
        info.u16(quint16(characters * 256));
        info.u16(kXfGeneral);
        info.u16(0);
        info.u16(0);
        m_sheets->record(kColInfo, data);
    }
    // The row count is not known yet, so 14 zero bytes hold the place and finishSheet() patches
    // them. The 4 skips the record header.
    m_dimensionsAt = m_sheets->position() + 4;
    m_sheets->record(kDimensions, QByteArray(14, '\0'));
    // textCell() writes at m_row, so this must be 0 before the captions go out; data then starts
    // in row 1. Every sheet repeats the captions.
    m_row = 0;
    for (qsizetype column = 0; column < m_columns.size(); ++column)
        textCell(int(column), m_columns.at(column).caption, kXfBold);
    m_row = 1;
}

void ExcelWriter::finishSheet()
{
    // startSheet() has already appended the current sheet, so a size of 1 means this is the first
    // one. Only that sheet is marked selected and active, in agreement with the WINDOW1 record in
    // globals().
    const bool first = m_sheetStarts.size() == 1;
    QByteArray window;
    Biff8Bytes w(window);
    // Grid lines, headers, zeros, outline symbols; the caption row frozen; the first sheet active.
    w.u16(quint16(0x02B6 | 0x0008 | 0x0100 | (first ? 0x0600 : 0)));
    w.u16(0);
    w.u16(0);
    w.u16(64); // the default header colour
    w.u16(0);
    w.u16(0);
    w.u16(0);
    w.u32(0);
    m_sheets->record(kWindow2, window);

    QByteArray pane;
    Biff8Bytes p(pane);
    // No vertical split: only rows are frozen. The next two values are the height of the upper
    // pane in rows and the first row shown in the lower one.
    p.u16(0);
    p.u16(1); // split below the first row
    p.u16(1);
    p.u16(0);
    p.u8(2); // the lower pane is active
    p.u8(0);
    m_sheets->record(kPane, pane);
    m_sheets->record(kEof, {});

    QByteArray dimensions;
    Biff8Bytes d(dimensions);
    d.u32(0);
    // The field holds the last row plus one, and m_row has already moved past the last row:
    // captions and three data rows give 4. The fields add up to the 14 bytes reserved by
    // startSheet(); any other length would leave some unset or run into the next record.
    d.u32(quint32(m_row));
    d.u16(0);
    d.u16(quint16(m_columns.size()));
    d.u16(0);
    m_sheets->patch(m_dimensionsAt, dimensions);
}

void ExcelWriter::makeRoom()
{
    // Called once before each row and never between its cells, so a row is not split over two
    // sheets. m_row counts the caption row too, which leaves kMaxRowsPerSheet - 1 rows for data on
    // each sheet.
    if (m_row < kMaxRowsPerSheet)
        return;
    finishSheet();
    startSheet();
}

void ExcelWriter::textCell(int column, QStringView text, quint16 xf)
{
    // An empty text writes no record at all, and the cell stays blank.
    if (text.isEmpty())
        return;
    if (text.size() > kMaxTextLength) {
        // When the last character to be kept is the first half of a surrogate pair, the cut falls
        // one earlier, so that no half pair remains.
        text =
            text.first(text.at(kMaxTextLength - 1).isHighSurrogate() ? kMaxTextLength - 1 : kMaxTextLength);
        ++m_cutTexts;
    }
    const quint32 index = m_strings->add(text);
    // The record is encoded straight into the stream's buffer. The length in the header must equal
    // the bytes that follow, here 2 + 2 + 2 + 4 = 10, and flushIfFull() comes only once the record
    // is whole.
    Biff8Bytes out = m_sheets->bytes();
    out.header(kLabelSst, 10);
    out.u16(quint16(m_row));
    out.u16(quint16(column));
    out.u16(xf);
    out.u32(index);
    m_sheets->flushIfFull();
}

void ExcelWriter::numberCell(int column, double value, quint16 xf)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    Biff8Bytes out = m_sheets->bytes();
    // An RK value holds a 30-bit integer, or a double whose lower 34 bits are zero, in 4 bytes.
    const bool smallInteger = value >= -(1 << 29) && value < (1 << 29) && value == std::floor(value);
    // Bit 1 of an RK value marks an integer, held in the upper 30 bits: 5 becomes 22 and -1
    // becomes 0xFFFFFFFE. 0.5 has only zeros in its lower 34 bits, so its upper half, 0x3FE00000,
    // is stored with both flag bits clear. 0.1 has no such zeros and takes a NUMBER record of 14
    // data bytes. The range test comes before the cast to qint32, which could not hold larger
    // values.
    if (smallInteger || (bits & 0x3FFFFFFFFull) == 0) {
        out.header(kRk, 10);
        out.u16(quint16(m_row));
        out.u16(quint16(column));
        out.u16(xf);
        out.u32(smallInteger ? (quint32(qint32(value)) << 2) | 0x2 : quint32(bits >> 32));
    } else {
        out.header(kNumber, 14);
        out.u16(quint16(m_row));
        out.u16(quint16(column));
        out.u16(xf);
        out.f64(value);
    }
    m_sheets->flushIfFull();
}

void ExcelWriter::booleanCell(int column, bool value)
{
    Biff8Bytes out = m_sheets->bytes();
    out.header(kBoolErr, 8);
    out.u16(quint16(m_row));
    out.u16(quint16(column));
    out.u16(kXfGeneral);
    out.u8(value ? 1 : 0);
    out.u8(0); // a boolean, not an error
    m_sheets->flushIfFull();
}

void ExcelWriter::valueCell(int column, const ExportRow &cells)
{
    // A null cell leaves no record, just as an empty text does.
    if (cells.isNull(column))
        return;
    const QVariant value = cells.value(column);
    // The type the variant really holds decides the cell. A case that writes a typed cell returns;
    // one that cannot breaks out of the switch, and the text the grid shows is written instead.
    switch (value.typeId()) {
    case QMetaType::Bool:
        booleanCell(column, value.toBool());
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong: {
        const qint64 number = value.toLongLong();
        // Beyond 2^53 neighbouring integers share a double: 9,007,199,254,740,993 would turn into
        // ...992. Such values are written as text and counted for notes().
        if (number >= -kExactInteger && number <= kExactInteger) {
            numberCell(column, double(number), kXfGeneral);
            return;
        }
        ++m_textNumbers;
        break;
    }
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        // Unsigned 64-bit values have their own case because toLongLong() could not represent
        // those above the signed maximum.
        const quint64 number = value.toULongLong();
        if (number <= quint64(kExactInteger)) {
            numberCell(column, double(number), kXfGeneral);
            return;
        }
        ++m_textNumbers;
        break;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        // A cell record has no form for NaN or the infinities, so they go out as text. They are
        // not counted, since no digits are at stake.
        if (std::isfinite(number)) {
            numberCell(column, number, kXfGeneral);
            return;
        }
        break;
    }
    case QMetaType::QDate: {
        const double day = DaySerial(value.toDate());
        // DaySerial() gives -1 for dates before 1900 and for invalid ones; both fall back to text.
        if (day > 0) {
            numberCell(column, day, kXfDate);
            return;
        }
        break;
    }
    case QMetaType::QTime: {
        const QTime time = value.toTime();
        if (time.isValid()) {
            numberCell(column, DayFraction(time), kXfTime);
            return;
        }
        break;
    }
    case QMetaType::QDateTime: {
        const QDateTime dateTime = value.toDateTime();
        const double day = DaySerial(dateTime.date());
        // Day and time share one number: noon on 1 January 2000 is 36526.5. The date and time are
        // taken as the value holds them, without conversion to another time zone.
        if (day > 0 && dateTime.time().isValid()) {
            numberCell(column, day + DayFraction(dateTime.time()), kXfDateTime);
            return;
        }
        break;
    }
    case QMetaType::QString: {
        const QString text = value.toString();
        // Decimals arrive as strings, so the column's type tells them from ordinary text: "007" in
        // a text column keeps its zeros. A decimal becomes a number only when toExactDouble()
        // accepts it; otherwise its own digits are written, not the text the grid shows.
        if (m_columns[column].type == FieldType::Decimal && DecimalText::isPlain(text)) {
            if (double number = 0; DecimalText::toExactDouble(text, number)) {
                numberCell(column, number, kXfGeneral);
                return;
            }
            ++m_textNumbers; // more digits than a spreadsheet number keeps
        }
        textCell(column, text, kXfGeneral);
        return;
    }
    default:
        break;
    }
    textCell(column, cells.text(column), kXfGeneral);
}

void ExcelWriter::groupRow(int level, const QString &text)
{
    // The sheet shows no nesting: groups of every level are one bold cell in the first column.
    Q_UNUSED(level);
    makeRoom();
    textCell(0, text, kXfBold);
    ++m_row;
}

void ExcelWriter::row(const ExportRow &cells)
{
    // Room is made before the first cell and m_row moves on after the last, because each cell
    // record takes its row number from m_row.
    makeRoom();
    for (int column = 0; column < int(m_columns.size()); ++column)
        valueCell(column, cells);
    ++m_row;
}

void ExcelWriter::footer(const QStringList &texts)
{
    // A footer without any text, an empty list included, adds no row.
    if (std::all_of(texts.begin(), texts.end(), [](const QString &t) { return t.isEmpty(); }))
        return;
    makeRoom();
    // The lists may differ in length: surplus texts are dropped, and columns without a text stay
    // blank.
    for (int column = 0; column < int(std::min(texts.size(), m_columns.size())); ++column)
        textCell(column, texts.at(column), kXfBold);
    ++m_row;
}

QList<QString> ExcelWriter::sheetNames() const
{
    const qsizetype count = m_sheetStarts.size();
    QList<QString> names;
    const QString base = SheetBase(m_title, 31);
    // With several sheets every name gets a number, the first included: "Orders (1)", "Orders
    // (2)". The base is shortened to make room for the suffix, to 27 characters for " (1)" and 26
    // for " (10)", so names stay within 31 and the numbers keep them distinct.
    for (qsizetype i = 1; i <= count; ++i) {
        if (base.isEmpty()) {
            names.append(QStringLiteral("Sheet%1").arg(i));
        } else if (count == 1) {
            names.append(base);
        } else {
            const QString suffix = QStringLiteral(" (%1)").arg(i);
            names.append(SheetBase(base, int(31 - suffix.size())) + suffix);
        }
    }
    return names;
}

QByteArray ExcelWriter::globals(const QList<QString> &names) const
{
    // Builds everything that precedes the string table. The strings must be finished and the last
    // sheet closed by now, since the sizes of both files enter the offsets below.
    QByteArray head;
    Record(head, kBof, Bof(0x0005));
    {
        QByteArray data;
        Biff8Bytes(data).u16(1200); // UTF-16
        Record(head, kCodePage, data);
    }
    {
        QByteArray data;
        Biff8Bytes out(data);
        out.u16(0);
        out.u16(0);
        out.u16(0x4000);
        out.u16(0x2000);
        out.u16(0x0038); // scroll bars and sheet tabs shown
        out.u16(0);      // the first sheet active and first in the tab bar
        out.u16(0);
        out.u16(1); // one sheet selected
        out.u16(0x0258);
        Record(head, kWindow1, data);
    }
    // Four plain fonts take indexes 0 to 3, so that the bold one, fifth in the list, is index 5 as
    // kFontBold says.
    for (int i = 0; i < 4; ++i)
        Record(head, kFont, Font(false));
    Record(head, kFont, Font(true));
    Record(head, kFormat, Format(kFormatDate, u"yyyy-mm-dd"));
    Record(head, kFormat, Format(kFormatTime, u"hh:mm:ss"));
    Record(head, kFormat, Format(kFormatDateTime, u"yyyy-mm-dd hh:mm:ss"));
    // These fill indexes 0 to 14, which puts the first cell format at 15, the value of kXfGeneral.
    for (int i = 0; i < 15; ++i)
        Record(head, kXf, Xf(true, 0, 0, 0));
    Record(head, kXf, Xf(false, 0, 0, 0));                  // kXfGeneral
    Record(head, kXf, Xf(false, kFontBold, 0, 0x08));       // kXfBold
    Record(head, kXf, Xf(false, 0, kFormatDate, 0x04));     // kXfDate
    Record(head, kXf, Xf(false, 0, kFormatTime, 0x04));     // kXfTime
    Record(head, kXf, Xf(false, 0, kFormatDateTime, 0x04)); // kXfDateTime
    {
        QByteArray data;
        Biff8Bytes out(data);
        out.u16(0x8000); // the built-in Normal style on XF 0
        out.u8(0);
        out.u8(0xFF);
        Record(head, kStyle, data);
    }

    // The sheets' offsets depend on the size of everything before them, this list included.
    const auto boundSheets = [&](qint64 sheetsOffset) {
        QByteArray list;
        for (qsizetype i = 0; i < names.size(); ++i) {
            QByteArray data;
            Biff8Bytes out(data);
            out.u32(quint32(sheetsOffset + m_sheetStarts.at(i)));
            out.u8(0); // visible
            out.u8(0); // a worksheet
            out.shortUnicodeString(names.at(i));
            Record(list, kBoundSheet, data);
        }
        return list;
    };
    // An offset takes four bytes whatever its value, so a list built with offset 0 has the final
    // length and can be used to measure.
    const qint64 tableOffset = head.size() + boundSheets(0).size();
    const QByteArray extSst = m_strings->extSst(tableOffset);
    // This sum mirrors the order in which assemble() writes: head, string table, EXTSST with its
    // 4-byte header, an EOF of 4 bytes, then the sheets. A record added there must be added here
    // too, or every sheet offset will point to the wrong place.
    const qint64 sheetsOffset = tableOffset + m_strings->size() + 4 + extSst.size() + 4;
    // Offsets in the workbook are 32-bit. The test comes before the list is built for real, so the
    // casts in it lose nothing.
    if (sheetsOffset + m_sheets->position() > qint64(std::numeric_limits<quint32>::max()))
        throw Exception(Tr("The workbook would be larger than 4 GB, more than the .xls format allows."));
    head.append(boundSheets(sheetsOffset));
    return head;
}

void ExcelWriter::end()
{
    // The last sheet is still open here. The sheet must be closed, the table completed and both
    // streams flushed before assemble(), which takes their sizes and reads their files by path.
    finishSheet();
    m_strings->finish();
    m_sheets->flush();
    const QString path = m_folder->filePath(QStringLiteral("workbook.xls"));
    assemble(path);
    copyTo(path);
    // The streams close their files before the folder that holds them is removed; Windows does not
    // delete open files.
    m_strings.reset();
    m_sheets.reset();
    m_folder.reset();
}

void ExcelWriter::assemble(const QString &path)
{
    const QByteArray head = globals(sheetNames());
    // globals() worked out its offsets with this same value: the list it measured and the one it
    // returned are equally long.
    const qint64 tableOffset = head.size();
    OleCompoundFile file(path);
    file.openStream(QStringLiteral("Workbook"));
    file.write(head);

    const auto copyFile = [&](const QString &from) {
        QFile in(from);
        if (!in.open(QIODevice::ReadOnly))
            throw Exception(Tr("Cannot read the temporary file %1: %2").arg(from, in.errorString()));
        QByteArray chunk;
        while (!in.atEnd()) {
            // An empty chunk before the end of the file means that reading failed; without the
            // test the loop would never end.
            chunk = in.read(kCopyChunk);
            if (chunk.isEmpty())
                throw Exception(Tr("Cannot read the temporary file %1: %2").arg(from, in.errorString()));
            file.write(chunk);
        }
    };
    copyFile(m_strings->path());
    QByteArray tail;
    // With at most 1024 buckets of 8 bytes after a 2-byte count, the data is at most 8194 bytes
    // and fits one record, so it needs no CONTINUE.
    Record(tail, kExtSst, m_strings->extSst(tableOffset));
    Record(tail, kEof, {});
    file.write(tail);
    copyFile(m_sheets->path());
    file.close();
}

void ExcelWriter::copyTo(const QString &path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        throw Exception(Tr("Cannot read the temporary file %1: %2").arg(path, in.errorString()));
    // The output receives the finished workbook from front to back, and a failure in any earlier
    // step leaves it untouched.
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(kCopyChunk);
        if (chunk.isEmpty())
            throw Exception(Tr("Cannot read the temporary file %1: %2").arg(path, in.errorString()));
        if (!WriteFully(*m_out, chunk))
            throw Exception(Tr("Cannot write the Excel file: %1").arg(m_out->errorString()));
    }
}

QStringList ExcelWriter::notes() const
{
    // The counters outlive end() and are reset by the next begin(), so the notes can be read once
    // the export is done. They count cells, so a text that is cut in two cells counts twice. The
    // English locale groups digits, as in 32,767.
    const QLocale english(QLocale::English);
    QStringList notes;
    if (m_cutTexts > 0)
        notes << QStringLiteral("%1 %2 longer than %3 characters, the most an Excel cell holds: %4 cut there.")
                     .arg(english.toString(m_cutTexts),
                          m_cutTexts == 1 ? QStringLiteral("text was") : QStringLiteral("texts were"),
                          english.toString(kMaxTextLength),
                          m_cutTexts == 1 ? QStringLiteral("it was") : QStringLiteral("they were"));
    if (m_textNumbers > 0)
        notes << QStringLiteral("%1 %2 more digits than an Excel number keeps: %3 written as text, digit "
                                "for digit.")
                     .arg(english.toString(m_textNumbers),
                          m_textNumbers == 1 ? QStringLiteral("number has") : QStringLiteral("numbers have"),
                          m_textNumbers == 1 ? QStringLiteral("it is") : QStringLiteral("they are"));
    return notes;
}
