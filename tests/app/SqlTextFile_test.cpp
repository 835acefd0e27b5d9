/*
 * Checks how SQL files travel between disk and editor: bytes are decoded to text with plain \n
 * line ends, and text is encoded back. Two tables of cases test the conversion in memory; the
 * fixture tests go through real files and look at raw bytes or at the exception's message. Reading
 * and writing are linked by the SqlTextFormat that a read fills in: handed back to the writer, it
 * restores encoding, mark and line ends.
 */
#include "app/SqlTextFile.h"
#include "platform/Exception.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace {

struct DecodeCase
{
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must be unique within its table.
    const char *name;
    QByteArray bytes;
    QString text;
};

class SqlTextDecoding : public testing::TestWithParam<DecodeCase>
{
};

TEST_P(SqlTextDecoding, gives_the_editor_text)
{
    EXPECT_EQ(DecodeSqlText(GetParam().bytes), GetParam().text);
}

// Line ends may be mixed: in a\r\n\rb\n\r\nc the CRLF, CR, LF and CRLF each count as one end,
// which leaves an empty line before and after b. Invalid UTF-8 makes the whole text Latin-1: \xE4
// would open a three-byte sequence, but \xFC cannot continue it. The same goes for bytes behind a
// UTF-8 mark, which is still dropped.
INSTANTIATE_TEST_SUITE_P(
    SqlFiles, SqlTextDecoding,
    testing::Values(
        DecodeCase{"crlf", "select 1\r\nfrom t\r\n", "select 1\nfrom t"},
        DecodeCase{"lf", "select 1\nfrom t\n", "select 1\nfrom t"},
        DecodeCase{"cr", "select 1\rfrom t\r", "select 1\nfrom t"},
        DecodeCase{"mixed_and_blank_lines", "a\r\n\rb\n\r\nc", "a\n\nb\n\nc"},
        // only the end of the last line goes; an empty last line before it stays
        DecodeCase{"trailing_empty_line", "a\r\n\r\n", "a\n"}, DecodeCase{"empty", "", ""},
        DecodeCase{"utf8", "select '\xC3\xA4\xE2\x82\xAC'\r\n",
                   QString::fromUtf8("select '\xC3\xA4\xE2\x82\xAC'")},
        DecodeCase{"utf8_bom_dropped", "\xEF\xBB\xBFselect 1\r\n", "select 1"},
        DecodeCase{"latin1_fallback", "select '\xE4\xFC'\r\n", QString::fromLatin1("select '\xE4\xFC'")},
        // a sequence cut off at the very end is no UTF-8 either
        DecodeCase{"utf8_cut_off_at_the_end", "select '\xC3", QString::fromLatin1("select '\xC3")},
        DecodeCase{"bom_then_latin1", "\xEF\xBB\xBF\xE4", QString::fromLatin1("\xE4")}),
    [](const testing::TestParamInfo<DecodeCase> &param) { return std::string(param.param.name); });

class SqlTextFiles : public IsolatedTest
{
protected:
    // Bypasses the code under test, so line ends and marks stay visible. The marker text keeps a
    // file that cannot be opened from passing for an empty one.
    static QByteArray bytesOf(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    // Gives the message of the Exception that f throws. The marker returned without one matches no
    // expected message, so a missing exception fails the test.
    template <typename F> static QString errorOf(F &&f)
    {
        try {
            f();
        } catch (const Exception &e) {
            return e.message();
        }
        return QStringLiteral("<no exception>");
    }
};

TEST_F(SqlTextFiles, a_new_file_ends_every_line_with_lf_in_utf8_and_replaces_the_whole_file)
{
    const QString path = home() + "/q.sql";
    // The final \n of this text means an empty last line, and the writer ends that line too: four
    // lines, four LFs on disk. Reading takes the last LF off again.
    WriteSqlTextFile(path, QString::fromUtf8("select '\xC3\xA4'\n\nfrom t\n"));
    EXPECT_EQ(bytesOf(path), "select '\xC3\xA4'\n\nfrom t\n\n");
    EXPECT_EQ(ReadSqlTextFile(path), QString::fromUtf8("select '\xC3\xA4'\n\nfrom t\n"));

    WriteSqlTextFile(path, "x");
    EXPECT_EQ(bytesOf(path), "x\n");
    // Empty text makes an empty file, without the LF that other text gets at its end.
    WriteSqlTextFile(path, "");
    EXPECT_EQ(bytesOf(path), "");
}

// A file is written back byte for byte as it was read: its encoding, its mark, its line ends and
// whether its last line has one; an edited line changes only that line.
class SqlTextRoundTrip : public testing::TestWithParam<DecodeCase>
{
};

TEST_P(SqlTextRoundTrip, writes_back_the_bytes_it_read)
{
    SqlTextFormat format;
    const QString text = DecodeSqlText(GetParam().bytes, &format);
    EXPECT_EQ(text, GetParam().text);
    EXPECT_EQ(EncodeSqlText(text, format), GetParam().bytes);

    // One line edited: the rest of the file keeps its bytes.
    QString edited = text;
    edited.replace(QStringLiteral("from t"), QStringLiteral("from u"));
    QByteArray expected = GetParam().bytes;
    // Both fragments are encoded as the file is, but without a line end, so that they can be found
    // in the middle of its bytes.
    const QByteArray from =
        EncodeSqlText(QStringLiteral("from t"), {format.encoding, false, format.lineEnd, false});
    const QByteArray to =
        EncodeSqlText(QStringLiteral("from u"), {format.encoding, false, format.lineEnd, false});
    // For UTF-16 the first two bytes of both fragments are left out, be they a mark or the letter
    // f. The remainder occurs in the file either way and still holds the letter that changes.
    expected.replace(format.byteOrderMark && format.encoding != SqlTextEncoding::Utf8 ? from.mid(2) : from,
                     format.byteOrderMark && format.encoding != SqlTextEncoding::Utf8 ? to.mid(2) : to);
    EXPECT_EQ(EncodeSqlText(edited, format), expected);
}

// Each row needs "from t" in its text, or the edit in the test body changes nothing. Rows with NUL
// bytes must state their size, as a plain literal would end at the first NUL: 30 is 2 for the
// mark, 8 for four characters, 4 for CR LF, 12 for "from t" and 4 for the last CR LF.
INSTANTIATE_TEST_SUITE_P(
    SqlFiles, SqlTextRoundTrip,
    testing::Values(
        DecodeCase{"lf", "select 1\nfrom t\n", "select 1\nfrom t"},
        DecodeCase{"crlf", "select 1\r\nfrom t\r\n", "select 1\nfrom t"},
        DecodeCase{"cr", "select 1\rfrom t\r", "select 1\nfrom t"},
        DecodeCase{"no_line_end_after_the_last_line", "select 1\r\nfrom t", "select 1\nfrom t"},
        DecodeCase{"one_line_without_a_line_end", "from t", "from t"},
        DecodeCase{"blank_lines_at_the_end", "from t\n\n\n", "from t\n\n"},
        DecodeCase{"utf8_mark", "\xEF\xBB\xBFselect '\xC3\xA4'\r\nfrom t\r\n",
                   QString::fromUtf8("select '\xC3\xA4'\nfrom t")},
        DecodeCase{"latin1", "select '\xE4'\nfrom t\n", QString::fromLatin1("select '\xE4'\nfrom t")},
        DecodeCase{"utf16le", QByteArray("\xFF\xFEs\0e\0l\0\xAC\x20\r\0\n\0f\0r\0o\0m\0 \0t\0\r\0\n\0", 30),
                   QString::fromUtf8("sel\xE2\x82\xAC\nfrom t")},
        DecodeCase{"utf16be", QByteArray("\xFE\xFF\0s\0\n\0f\0r\0o\0m\0 \0t", 18),
                   QStringLiteral("s\nfrom t")}),
    [](const testing::TestParamInfo<DecodeCase> &param) { return std::string(param.param.name); });

TEST_F(SqlTextFiles, utf16_files_with_a_mark_are_read_and_written_back_as_utf16)
{
    const QString path = home() + "/utf16.sql";
    // The euro sign takes one UTF-16 unit, the emoji a surrogate pair, so both byte orders are
    // tested on each kind.
    const QString text = QString::fromUtf8("select '\xE2\x82\xAC \xF0\x9F\x98\x80'\nfrom t");
    for (const SqlTextEncoding encoding : {SqlTextEncoding::Utf16LE, SqlTextEncoding::Utf16BE}) {
        WriteSqlTextFile(path, text, {encoding, true, SqlLineEnd::CrLf, true});
        const QByteArray bytes = bytesOf(path);
        EXPECT_TRUE(bytes.startsWith(encoding == SqlTextEncoding::Utf16LE ? "\xFF\xFE" : "\xFE\xFF"));
        SqlTextFormat format;
        EXPECT_EQ(ReadSqlTextFile(path, &format), text);
        EXPECT_EQ(format, (SqlTextFormat{encoding, true, SqlLineEnd::CrLf, true}));
        WriteSqlTextFile(path, text, format);
        EXPECT_EQ(bytesOf(path), bytes);
    }
    // Cut in the middle of a character, or holding a NUL character: no SQL text.
    for (const QByteArray &bytes : {QByteArray("\xFF\xFEs\0e", 5), QByteArray("\xFF\xFEs\0\0\0", 6)}) {
        // After the two-byte mark the first sample has three bytes, one and a half UTF-16 units;
        // the second has an s and a complete U+0000.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        EXPECT_TRUE(errorOf([&] { (void)ReadSqlTextFile(path); }).startsWith("Cannot open " + path));
    }
}

TEST_F(SqlTextFiles, failures_name_the_file_and_give_the_systems_reason)
{
    const QString missingFolder = home() + "/gone/q.sql";
    QString message = errorOf([&] { WriteSqlTextFile(missingFolder, "x"); });
    EXPECT_TRUE(message.contains(missingFolder)) << message.toStdString();
    EXPECT_TRUE(message.contains("No such file or directory")) << message.toStdString();

    message = errorOf([&] { (void)ReadSqlTextFile(missingFolder); });
    EXPECT_TRUE(message.contains(missingFolder)) << message.toStdString();
    EXPECT_TRUE(message.contains("No such file or directory")) << message.toStdString();

    // A folder where the file should be: neither read nor replaced.
    const QString folder = home() + "/folder.sql";
    ASSERT_TRUE(QDir().mkpath(folder));
    message = errorOf([&] { WriteSqlTextFile(folder, "x"); });
    EXPECT_TRUE(message.contains(folder)) << message.toStdString();
    EXPECT_TRUE(QFileInfo(folder).isDir());
    message = errorOf([&] { (void)ReadSqlTextFile(folder); });
    EXPECT_TRUE(message.contains(folder)) << message.toStdString();
}

// Files that are no SQL text are refused with a reason, and a pipe or device is never opened (a
// recent entry naming /dev/zero once read 2 GB; a FIFO would wait for a writer for ever).
TEST_F(SqlTextFiles, binary_huge_and_special_files_are_refused_with_the_reason)
{
    const QString binary = home() + "/binary.sql";
    {
        QFile file(binary);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("select 1\0\x01\x02", 11));
    }
    const QString huge = home() + "/huge.sql";
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte over the limit. The expected message below spells out 64 MiB, so a change of
        // the limit needs a change there.
        ASSERT_TRUE(file.resize(kMaxSqlFileBytes + 1)); // sparse: no disk taken
    }
    const QString fits = home() + "/fits.sql";
    {
        QFile file(fits);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1000, 'x'));
    }
    const QString fifo = home() + "/pipe.sql";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const std::pair<QString, QString> cases[] = {
        {binary, "it holds binary data (NUL bytes), not SQL text."},
        {huge, "it is larger than 64 MiB, too large for the SQL editor."},
        {fifo, "it is not a file of text (a folder, device or pipe)."},
        {QStringLiteral("/dev/zero"), "it is not a file of text (a folder, device or pipe)."},
        {home(), "it is not a file of text (a folder, device or pipe)."},
    };
    // The two-argument arg() fills both places in one pass, so a percent sign in a path is not
    // taken for a place marker.
    for (const auto &[path, reason] : cases)
        EXPECT_EQ(errorOf([&] { (void)ReadSqlTextFile(path); }), QStringLiteral("Cannot open %1: %2").arg(path, reason));
    EXPECT_EQ(ReadSqlTextFile(fits), QString(1000, QLatin1Char('x')));
}

// A Latin-1 file is written back in Latin-1 while its text fits (it was once turned into UTF-8
// without a word); text beyond Latin-1 goes out as UTF-8 and the caller learns it.
TEST_F(SqlTextFiles, a_latin1_file_keeps_its_encoding_while_the_text_fits)
{
    const QString path = home() + "/latin1.sql";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // \xE9 followed by a quote is no valid UTF-8, which makes the reader choose Latin-1.
        file.write("select 'caf\xE9'\r\n");
    }
    SqlTextFormat format;
    const QString text = ReadSqlTextFile(path, &format);
    EXPECT_EQ(format.encoding, SqlTextEncoding::Latin1);
    EXPECT_EQ(text, QString::fromUtf8("select 'caf\xC3\xA9'"));

    // The writer returns the format it used. That result is not stored, so format still says
    // Latin-1 for the second write, where only the encoding changes: the CRLF stays and no mark is
    // added.
    EXPECT_EQ(WriteSqlTextFile(path, text + QStringLiteral(" -- ok"), format).encoding,
              SqlTextEncoding::Latin1);
    EXPECT_EQ(bytesOf(path), "select 'caf\xE9' -- ok\r\n");
    EXPECT_EQ(WriteSqlTextFile(path, text + QString::fromUtf8(" -- \xE2\x82\xAC"), format).encoding,
              SqlTextEncoding::Utf8);
    EXPECT_EQ(bytesOf(path), "select 'caf\xC3\xA9' -- \xE2\x82\xAC\r\n");
}

} // namespace
