/*
 * Turns the bytes of an SQL file into editor text and back. Reading refuses what is not text of a
 * bearable size, finds the encoding and line ends, and records them in a SqlTextFormat; the text
 * itself then has only "\n" between lines and lacks the file's last line end. Writing takes that
 * format and restores those properties, changing the format where the text or encoding demands it,
 * and hands back the one really used. Failures to read or write a file are thrown as Exception.
 */
#include "app/SqlTextFile.h"

#include "platform/Exception.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <optional>

namespace {

constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";
constexpr char kUtf16LEMark[] = "\xFF\xFE";
constexpr char kUtf16BEMark[] = "\xFE\xFF";

std::optional<SqlTextEncoding> Utf16Mark(QByteArrayView bytes)
{
    if (bytes.startsWith(kUtf16LEMark))
        return SqlTextEncoding::Utf16LE;
    if (bytes.startsWith(kUtf16BEMark))
        return SqlTextEncoding::Utf16BE;
    return std::nullopt;
}

// Tries the UTF-16 marks, then UTF-8 with or without its mark, then Latin-1. Valid UTF-8 leaves
// format.encoding as it came in.
QString Decode(QByteArrayView body, SqlTextFormat &format)
{
    if (const auto utf16 = Utf16Mark(body)) {
        format.encoding = *utf16;
        format.byteOrderMark = true;
        QStringDecoder decoder(*utf16 == SqlTextEncoding::Utf16LE ? QStringDecoder::Utf16LE
                                                                  : QStringDecoder::Utf16BE,
                               QStringConverter::Flag::Stateless);
        return decoder.decode(body.sliced(2));
    }
    if (body.startsWith(kUtf8Mark)) {
        format.byteOrderMark = true;
        body = body.sliced(3);
    }
    // Stateless, so that a multi-byte sequence cut off at the end of the file counts as an error
    // rather than waiting for more input; a second mark after the first one is text and is kept.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = utf8.decode(body);
    // One bad sequence makes the whole body Latin-1, which cannot fail, as each byte is the
    // character of the same number. A byte E9 followed by a blank is such a case and reads as an
    // accented e.
    if (utf8.hasError()) {
        format.encoding = SqlTextEncoding::Latin1;
        return QString::fromLatin1(body);
    }
    return text;
}

QLatin1String LineEndText(SqlLineEnd lineEnd)
{
    switch (lineEnd) {
    case SqlLineEnd::CrLf:
        return QLatin1String("\r\n");
    case SqlLineEnd::Cr:
        return QLatin1String("\r");
    case SqlLineEnd::Lf:
        break;
    }
    return QLatin1String("\n");
}

} // namespace

QString DecodeSqlText(const QByteArray &bytes, SqlTextFormat *format)
{
    SqlTextFormat read;
    QString text = Decode(bytes, read);

    // The first line end found tells how the file ends its lines.
    const auto end = std::find_if(text.cbegin(), text.cend(),
                                  [](QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); });
    // The first line end speaks for a mixed file, and saving gives it to every line. Text without
    // one leaves lineEnd at its initial value.
    if (end != text.cend()) {
        if (*end == QLatin1Char('\n'))
            read.lineEnd = SqlLineEnd::Lf;
        else
            read.lineEnd =
                end + 1 != text.cend() && end[1] == QLatin1Char('\n') ? SqlLineEnd::CrLf : SqlLineEnd::Cr;
    }
    // Pairs before single returns, or each "\r\n" would turn into two lines.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    read.endsWithLineEnd = text.endsWith(QLatin1Char('\n'));
    // Just one line end is taken off and remembered: "a\r\nb\r\n" gives "a\nb", while "a\n\n"
    // gives "a\n".
    if (read.endsWithLineEnd)
        text.chop(1);
    if (format)
        *format = read;
    return text;
}

// Expects "\n" as the text's only line end, as DecodeSqlText leaves it.
QByteArray EncodeSqlText(const QString &text, const SqlTextFormat &format, SqlTextFormat *used)
{
    SqlTextFormat written = format;
    // Latin-1 ends at 0xFF and toLatin1 would lose anything above. A euro sign, 0x20AC, therefore
    // moves the whole file to UTF-8. Decided before the mark, which depends on the encoding.
    if (written.encoding == SqlTextEncoding::Latin1 &&
        std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() > 0xFF; }))
        written.encoding = SqlTextEncoding::Utf8;
    // UTF-16 is recognised by its mark alone when read, so it is never written without one.
    if (written.encoding == SqlTextEncoding::Utf16LE || written.encoding == SqlTextEncoding::Utf16BE)
        written.byteOrderMark = true;
    else if (written.encoding == SqlTextEncoding::Latin1)
        written.byteOrderMark = false;
    if (used)
        *used = written;

    QString lines = text;
    // Added before the replacement below, so that it is converted too: "a\nb" with CrLf becomes
    // "a\r\nb\r\n". An empty text gets no line end.
    if (!lines.isEmpty() && written.endsWithLineEnd)
        lines += QLatin1Char('\n');
    if (written.lineEnd != SqlLineEnd::Lf)
        lines.replace(QLatin1Char('\n'), LineEndText(written.lineEnd));

    switch (written.encoding) {
    case SqlTextEncoding::Latin1:
        return lines.toLatin1();
    case SqlTextEncoding::Utf16LE:
    case SqlTextEncoding::Utf16BE: {
        const bool little = written.encoding == SqlTextEncoding::Utf16LE;
        QStringEncoder encoder(little ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE);
        // The encoder is not asked for a mark, so it is put in front here.
        return QByteArray(little ? kUtf16LEMark : kUtf16BEMark) + QByteArray(encoder.encode(lines));
    }
    case SqlTextEncoding::Utf8:
        break;
    }
    return (written.byteOrderMark ? QByteArray(kUtf8Mark) : QByteArray()) + lines.toUtf8();
}

QString ReadSqlTextFile(const QString &path, SqlTextFormat *format)
{
    // Checked before opening: opening a FIFO waits for a writer, and a device never ends.
    const QFileInfo info(path);
    // A path that does not exist passes on to open, whose error text gives the reason.
    if (info.exists() && !info.isFile())
        throw Exception(QStringLiteral("Cannot open %1: it is not a file of text (a folder, device or pipe).").arg(path));
    const auto tooLarge = [&path] {
        return Exception(QStringLiteral("Cannot open %1: it is larger than %2 MiB, too large for the SQL editor.")
                             .arg(path)
                             .arg(kMaxSqlFileBytes / (1024 * 1024)));
    };
    if (info.size() > kMaxSqlFileBytes)
        throw tooLarge();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot open %1: %2").arg(path, file.errorString()));
    // One byte over the limit is asked for, so that a file exactly at the limit is accepted and a
    // longer one is noticed without reading it all.
    const QByteArray bytes = file.read(kMaxSqlFileBytes + 1); // a file that grew meanwhile
    if (file.error() != QFileDevice::NoError)
        throw Exception(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    if (bytes.size() > kMaxSqlFileBytes)
        throw tooLarge();
    const auto binary = [&path] {
        return Exception(
            QStringLiteral("Cannot open %1: it holds binary data (NUL bytes), not SQL text.").arg(path));
    };
    // UTF-16 holds zero bytes in ordinary text ("A" is 41 00 in little-endian), so the byte test
    // is only for files without its mark; marked ones are searched for a NUL character once
    // decoded.
    const bool utf16 = Utf16Mark(bytes).has_value();
    if (utf16 && bytes.size() % 2 != 0)
        throw Exception(
            QStringLiteral("Cannot open %1: it begins as UTF-16 text but has an odd number of bytes.")
                .arg(path));
    if (!utf16 && bytes.contains('\0'))
        throw binary();
    QString text = DecodeSqlText(bytes, format);
    // At this throw *format has already been filled in; the earlier ones leave it untouched.
    if (utf16 && text.contains(QChar(0)))
        throw binary();
    return text;
}

SqlTextFormat WriteSqlTextFile(const QString &path, const QString &text, const SqlTextFormat &format)
{
    SqlTextFormat used;
    const QByteArray bytes = EncodeSqlText(text, format, &used);
    // No direct-write fallback (the default): a folder that allows no new file fails here rather
    // than having the old file truncated in place.
    QSaveFile file(path);
    // The bytes go to a temporary file that replaces the old one only at commit, so a failure at
    // any of the three steps leaves the old file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Exception(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    // May differ from the format passed in, for example UTF-8 in place of Latin-1.
    return used;
}
