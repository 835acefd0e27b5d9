#include "app/SqlTextFile.h"

#include "platform/Exception.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>

QString DecodeSqlText(const QByteArray &bytes, SqlTextEncoding *encoding)
{
    if (encoding)
        *encoding = SqlTextEncoding::Utf8;
    QByteArrayView body(bytes);
    if (body.startsWith("\xEF\xBB\xBF"))
        body = body.sliced(3);

    // Stateless, so that a multi-byte sequence cut off at the end of the file counts as an error
    // rather than waiting for more input; a second mark after the first one is text and is kept.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = utf8.decode(body);
    if (utf8.hasError()) {
        text = QString::fromLatin1(body);
        if (encoding)
            *encoding = SqlTextEncoding::Latin1;
    }

    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

QByteArray EncodeSqlText(const QString &text, SqlTextEncoding encoding, SqlTextEncoding *used)
{
    if (encoding == SqlTextEncoding::Latin1 &&
        std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() > 0xFF; }))
        encoding = SqlTextEncoding::Utf8;
    if (used)
        *used = encoding;
    QByteArray bytes;
    if (text.isEmpty())
        return bytes;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines)
        bytes += (encoding == SqlTextEncoding::Latin1 ? line.toLatin1() : line.toUtf8()) + "\r\n";
    return bytes;
}

QString ReadSqlTextFile(const QString &path, SqlTextEncoding *encoding)
{
    // Checked before opening: opening a FIFO waits for a writer, and a device never ends.
    const QFileInfo info(path);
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
    const QByteArray bytes = file.read(kMaxSqlFileBytes + 1); // a file that grew meanwhile
    if (file.error() != QFileDevice::NoError)
        throw Exception(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    if (bytes.size() > kMaxSqlFileBytes)
        throw tooLarge();
    if (bytes.contains('\0'))
        throw Exception(QStringLiteral("Cannot open %1: it holds binary data (NUL bytes), not SQL text.").arg(path));
    return DecodeSqlText(bytes, encoding);
}

SqlTextEncoding WriteSqlTextFile(const QString &path, const QString &text, SqlTextEncoding encoding)
{
    SqlTextEncoding used = SqlTextEncoding::Utf8;
    const QByteArray bytes = EncodeSqlText(text, encoding, &used);
    // No direct-write fallback (the default): a folder that allows no new file fails here rather
    // than having the old file truncated in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Exception(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    return used;
}
